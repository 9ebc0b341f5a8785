// The paper-saving alert (template 125) of wait reason 256: Resume goes on with the job (1),
// Stop cancels it (2). A driver that has the alternative text (item 31315, string 31316) shows
// it in place of the standard message.
#pragma once
#include <windows.h>

#include "CProgressIFDlg.h"

class CScrapeDlg : public CProgressIFDlg {
public:
    static constexpr WORD IDD = 125;
    static constexpr int IDC_RESUME = 31310;
    static constexpr int IDC_STOP = 31311;
    static constexpr int IDC_MESSAGE_1 = 31312;
    static constexpr int IDC_MESSAGE_2 = 31313;
    static constexpr int IDC_ALT_MESSAGE = 31315;
    static constexpr UINT IDS_ALT_MESSAGE = 31316;
    static constexpr DWORD kStopReason = 0x80000;

    explicit CScrapeDlg(HWND hParent = nullptr) : CProgressIFDlg(IDD, hParent) {}

    int DoModal(DWORD dwWaitReason, CProgressMeter* pMeter, int iNameKind, LPCWSTR lpszName, DWORD dwJobId) override;
    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

protected:
    BOOL OnInitDialog() override;

private:
    void SetCtrlMessageFy06();
    void OnResumeBtn();
    void OnStopBtn();
};
