// The print confirmation of the cartridge package popup: a modal dialog (template 121 of the
// popup's resource library) that asks before the package picture is printed.
#pragma once
#include <windows.h>

#include "CBaseDlg.h"

class CConfirm : public CBaseDlg {
public:
    static constexpr WORD IDD = 121;
    static constexpr int IDC_PRINT = 31151;
    static constexpr int IDC_CANCEL = 31152;
    static constexpr int IDC_TEXT = 31153;

    CConfirm(HMODULE hResource, HWND hOwner);

    // 1 print, 2 cancel (also when a string of the dialog is missing).
    int DoModal();
    int Run() override { return DoModal(); }
    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void AttachControls(HWND hWnd) override;

private:
    BOOL OnInitDialog();

    HWND m_hPrint = nullptr;
    HWND m_hCancel = nullptr;
    HWND m_hText = nullptr;
};
