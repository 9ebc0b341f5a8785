// The manual double-sided printing prompt (template 105): asks the user to turn the printed
// sheets over (wait reason 4) with a picture, Continue and Stop; wait reason 2 is only
// acknowledged. While it shows it registers with the status window (WM_SETWAITDLG), which may
// hide itself and then follows the prompt's moves, and which ends it on an error status
// (WM_WAITDLGERROR).
#pragma once
#include <windows.h>

#include "CModuleOwner.h"
#include "CPictureCtrl.h"
#include "CProgressIFDlg.h"

class CDoubleSidesDlg : public CProgressIFDlg {
public:
    static constexpr WORD IDD = 105;
    static constexpr int IDC_TEXT = 390;
    static constexpr int IDC_PICTURE = 391;
    static constexpr int IDC_STOP = 308;
    static constexpr int IDC_CONTINUE = 309;
    static constexpr int IDC_RTL_TEXT = 3999;
    static constexpr UINT IDS_TURN_OVER = 4000;
    static constexpr int IDB_TURN_OVER = 30500;
    static constexpr DWORD kStopReason = 0xFFFF0000;

    explicit CDoubleSidesDlg(HWND hParent = nullptr);
    ~CDoubleSidesDlg() override;

    int DoModal(DWORD dwWaitReason, CProgressMeter* pMeter, int iNameKind, LPCWSTR lpszName, DWORD dwJobId) override;
    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

    // The control that shows the text: item 390, or its right-to-left replacement.
    HWND GetTextControl() const { return m_hText; }
    BOOL IsRightToLeft() const { return m_bRightToLeft; }

protected:
    void End(int iResult) override;
    BOOL OnInitDialog() override;
    void OnProgressIFWait() override;

private:
    void PlaceAtStatusWindow();
    void JudgeRtlRightReading(LPCWSTR lpszText);
    void FitTextFrame();
    void OnStop();

    BOOL m_bFollowStatusWindow = FALSE;
    CModuleOwner m_richEdit;
    CPictureCtrl m_picture;
    BOOL m_bRightToLeft = FALSE;
    HWND m_hText = nullptr;
};
