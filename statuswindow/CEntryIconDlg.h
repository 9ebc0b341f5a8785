// The icon entry question: a modal dialog (template 145) with an animated picture and one text
// asking whether the printer's notification-area icon should be added and started at logon.
// One question per printer at a time, across processes, through a named mutex.
#pragma once
#include <windows.h>

#include <vector>

#include "CBaseDlg.h"
#include "CPictureCtrl.h"

class CEntryIconDlg : public CBaseDlg {
public:
    static constexpr WORD IDD = 145;
    static constexpr int IDC_PICTURE = 245;
    static constexpr int IDC_TEXT = 246;
    static constexpr UINT IDS_QUESTION = 247;

    CEntryIconDlg() { m_wTemplateId = IDD; }
    ~CEntryIconDlg() override;

    // 1 OK, 2 Cancel, -1 when the dialog cannot be run.
    int DoModal() { return RunModal(); }
    int Run() override { return DoModal(); }
    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void AttachControls(HWND hWnd) override;

    // Bitmap ids the picture cycles through (one shows still); set before DoModal.
    void SetFrames(std::vector<int> frames) { m_frames = std::move(frames); }
    const CPictureCtrl& Picture() const { return m_picture; }

    // TRUE when the question for the printer is open (its mutex exists) in any process.
    static BOOL MultiEntryIconDlgCheck(LPCWSTR lpszPrinterName);
    // TRUE with the new mutex in *phMutex when this call created it; FALSE when it exists
    // already (also when another process created it in between) or no output is given. The
    // caller releases and closes it after the dialog.
    static BOOL CreateMutex(LPCWSTR lpszPrinterName, HANDLE* phMutex);

private:
    BOOL OnInitDialog();

    CPictureCtrl m_picture;
    HWND m_hText = nullptr;
    std::vector<int> m_frames;
};
