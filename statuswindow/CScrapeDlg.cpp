/*
 * Puts a choice between going on and stopping to the user, on top of the base dialog's notice
 * handling. WindowProc takes the button commands and leaves other messages to the base class. Both
 * buttons finish through End, so the meter's notices are given back either way.
 */
#include "CScrapeDlg.h"

#include "CProgressMeter.h"
#include "CTraceLog.h"

int CScrapeDlg::DoModal(DWORD dwWaitReason, CProgressMeter* pMeter, int iNameKind, LPCWSTR lpszName, DWORD dwJobId) {
    if (!pMeter || dwJobId == 0) return 1;
    return CProgressIFDlg::DoModal(dwWaitReason, pMeter, iNameKind, lpszName, dwJobId);
}

INT_PTR CScrapeDlg::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg != WM_COMMAND) return CProgressIFDlg::WindowProc(hWnd, uMsg, wParam, lParam);
    switch (LOWORD(wParam)) {
    case IDC_RESUME: OnResumeBtn(); return 1;
    case IDC_STOP: OnStopBtn(); return 1;
    default: return 0;
    }
}

BOOL CScrapeDlg::OnInitDialog() {
    CTraceLog log(L"CScrapeDlg::OnInitDialog");
    // On FALSE the base has already called End, so the dialog must not be filled or shown.
    if (!CProgressIFDlg::OnInitDialog()) return FALSE;
    SetCtrlMessageFy06();
    ShowInFront();
    return TRUE;
}

void CScrapeDlg::SetCtrlMessageFy06() {
    HWND hAlternative = GetDlgItem(m_hWnd, IDC_ALT_MESSAGE);
    CWStr strAlternative;
    strAlternative.LoadString(IDS_ALT_MESSAGE);
    // The standard messages are hidden only when both the item and a non-empty string exist; an
    // item without a string is hidden instead.
    if (hAlternative && !strAlternative.IsEmpty()) {
        ShowWindow(GetDlgItem(m_hWnd, IDC_MESSAGE_1), SW_HIDE);
        ShowWindow(GetDlgItem(m_hWnd, IDC_MESSAGE_2), SW_HIDE);
        SetWindowTextW(hAlternative, strAlternative);
    } else if (hAlternative) {
        ShowWindow(hAlternative, SW_HIDE);
    }
}

void CScrapeDlg::OnResumeBtn() {
    DisableItems(IDC_RESUME, IDC_STOP);
    End(1);
}

void CScrapeDlg::OnStopBtn() {
    // Both buttons are disabled before the job is cancelled, so a further click cannot send a
    // second cancel.
    DisableItems(IDC_RESUME, IDC_STOP);
    m_pMeter->CancelJob(m_dwJobId, kStopReason);
    End(2);
}
