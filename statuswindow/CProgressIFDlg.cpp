#include "CProgressIFDlg.h"

#include "CProgressMeter.h"
#include "CTraceLog.h"

CProgressIFDlg::CProgressIFDlg(WORD wTemplateId, HWND hParent) {
    m_wTemplateId = wTemplateId;
    m_hParent = hParent;
}

int CProgressIFDlg::DoModal(DWORD dwWaitReason, CProgressMeter* pMeter, int iNameKind, LPCWSTR lpszName,
                            DWORD dwJobId) {
    CTraceLog log(L"CProgressIFDlg::DoModal");
    if (!pMeter || !lpszName || !*lpszName || dwJobId == 0) return 1;
    m_dwWaitReason = dwWaitReason;
    m_pMeter = pMeter;
    m_iNameKind = iNameKind;
    m_strName = lpszName;
    m_dwJobId = dwJobId;
    m_bEnded = FALSE;
    const int iResult = RunModeless();
    log.Print(L"reason %lu result %d\n", dwWaitReason, iResult);
    return iResult < 0 ? 1 : iResult;
}

INT_PTR CProgressIFDlg::WindowProc(HWND, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG: return OnInitDialog();
    case WM_PROGRESSIF_STATUS: OnProgressIFStatus(wParam, lParam); return 1;
    case WM_PROGRESSIF_WAIT: OnProgressIFWait(wParam, lParam); return 1;
    default: return 0;
    }
}

BOOL CProgressIFDlg::TakeNotices() {
    m_pMeter->GetNoticeWindow(PROGRESS_NOTICE_WINDOW, &m_hPrevNoticeWindow);
    m_pMeter->SetNoticeWindow(PROGRESS_NOTICE_WINDOW, reinterpret_cast<INT_PTR>(m_hWnd));
    m_bNoticesTaken = TRUE;
    return m_pMeter->GetWaitReason(nullptr);
}

BOOL CProgressIFDlg::OnInitDialog() {
    if (TakeNotices()) return TRUE;
    End(1);
    return FALSE;
}

void CProgressIFDlg::End(int iResult) {
    if (m_bEnded) return;
    m_bEnded = TRUE;
    if (m_bNoticesTaken) {
        m_pMeter->SetNoticeWindow(PROGRESS_NOTICE_WINDOW, reinterpret_cast<INT_PTR>(m_hPrevNoticeWindow));
        m_bNoticesTaken = FALSE;
    }
    EndModeless(iResult);
}

void CProgressIFDlg::OnProgressIFStatus(WPARAM, LPARAM) { End(2); }

void CProgressIFDlg::OnProgressIFWait(WPARAM wParam, LPARAM lParam) {
    RepostWait(wParam, lParam);
    End(1);
}

void CProgressIFDlg::RepostWait(WPARAM wParam, LPARAM lParam) const {
    if (m_hStatusWindow) PostMessageW(m_hStatusWindow, WM_PROGRESSIF_WAIT, wParam, lParam);
}

void CProgressIFDlg::BringToFront() const {
    if (!SetForegroundWindow(m_hWnd)) {
        constexpr UINT kFlags = SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE;
        SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, kFlags);
        SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, kFlags);
    }
    ShowWindow(m_hWnd, SW_SHOW);
}

void CProgressIFDlg::DisableItems(int iFirst, int iSecond) const {
    EnableWindow(GetDlgItem(m_hWnd, iFirst), FALSE);
    EnableWindow(GetDlgItem(m_hWnd, iSecond), FALSE);
}
