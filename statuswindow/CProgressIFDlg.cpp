/*
 * Runs a modeless dialog to a result while standing in as the progress meter's notice window.
 * DoModal checks its input, opens a status channel if the dialog needs one and enters the loop;
 * OnInitDialog then redirects the notices and starts the channel's thread. Meter notices and
 * channel reports reach WindowProc, which drops those that the meter or channel does not recognise
 * and passes the others to virtual handlers. End undoes the setup and stops the loop.
 */
#include "CProgressIFDlg.h"

#include "CProgressMeter.h"
#include "CTraceLog.h"

CProgressIFDlg::CProgressIFDlg(WORD wTemplateId, HWND hParent, BOOL bStatusChannel, StatusThreadPauses pauses)
    : m_bNeedsStatusChannel(bStatusChannel), m_ChannelPauses(pauses) {
    m_wTemplateId = wTemplateId;
    m_hParent = hParent;
}

BOOL CProgressIFDlg::OpenStatusChannel() {
    CTraceLog log(L"CProgressIFDlg::OpenStatusChannel");
    m_pStatusChannel =
        std::make_unique<CTqStatChannel>(m_iNameKind == 1 ? TQ_KIND_PRINTER : TQ_KIND_PORT, m_strName, m_ChannelPauses);
    // Both tests must pass. A channel object that cannot be used is released at once, so a
    // non-null m_pStatusChannel later means an open channel.
    if (m_pStatusChannel->IsEnabled() && m_pStatusChannel->OpenStatusChannel() == 1) return TRUE;
    log.Print(L"no status channel for %s\n", static_cast<LPCWSTR>(m_strName));
    ReleaseChannel();
    return FALSE;
}

// The thread is ended before the channel is closed and destroyed. End and DoModal both come here,
// so a second call finds a null pointer and does nothing.
void CProgressIFDlg::ReleaseChannel() {
    if (!m_pStatusChannel) return;
    m_pStatusChannel->EndStatusThread(TRUE);
    m_pStatusChannel->CloseChannel();
    m_pStatusChannel.reset();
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
    // Cleared for each run; otherwise End would return at once when the same object is shown
    // again.
    m_bEnded = FALSE;
    if (m_bNeedsStatusChannel && !OpenStatusChannel()) return 1;
    const int iResult = RunModeless();
    ReleaseChannel();
    log.Print(L"reason %lu result %d\n", dwWaitReason, iResult);
    // Negative loop results become 1, except kEndedFromOutside, which the caller must be able to
    // tell apart.
    return iResult < 0 && iResult != kEndedFromOutside ? 1 : iResult;
}

INT_PTR CProgressIFDlg::WindowProc(HWND, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG: return OnInitDialog();
    case WM_PROGRESSIF_STATUS:
    case WM_PROGRESSIF_WAIT: OnProgressNotice(uMsg); return 1;
    case WM_RESULT_TQSTCHANNEL:
    case WM_RESULT_TQSTATUS:
        // Any process can post these: only the reports of the dialog's own channel count.
        if (!m_pStatusChannel || !m_pStatusChannel->TakeReport(uMsg, wParam)) return 1;
        // The first handler calls End, which destroys the channel, so m_pStatusChannel must not be
        // used after this dispatch.
        if (uMsg == WM_RESULT_TQSTCHANNEL)
            OnResultTQStChannel(wParam);
        else
            OnResultTQStatus(wParam);
        return 1;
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
    // The thread starts only if the meter has a wait reason. On either failure End(1) still
    // restores the notice window, because TakeNotices sets m_bNoticesTaken before it asks for the
    // reason.
    if (TakeNotices() && (!m_pStatusChannel || m_pStatusChannel->StartStatusThread(m_hWnd, nullptr, nullptr)))
        return TRUE;
    End(1);
    return FALSE;
}

void CProgressIFDlg::End(int iResult) {
    // The first result stands: later calls neither restore the notice window again nor change the
    // result.
    if (m_bEnded) return;
    m_bEnded = TRUE;
    if (m_bNoticesTaken) {
        m_pMeter->SetNoticeWindow(PROGRESS_NOTICE_WINDOW, reinterpret_cast<INT_PTR>(m_hPrevNoticeWindow));
        m_bNoticesTaken = FALSE;
    }
    ReleaseChannel();
    EndModeless(iResult);
}

void CProgressIFDlg::OnProgressNotice(UINT uMsg) {
    // Any process can post these: only the notices of the dialog's own meter count, and they stand
    // for the meter's job whatever the message carries.
    if (!m_pMeter || !m_pMeter->TakeNotice(m_hWnd, uMsg)) return;
    if (uMsg == WM_PROGRESSIF_STATUS)
        OnProgressIFStatus();
    else
        OnProgressIFWait();
}

void CProgressIFDlg::OnProgressIFStatus() { End(2); }

void CProgressIFDlg::OnProgressIFWait() {
    End(1);
    HandOnWait();
}

void CProgressIFDlg::OnResultTQStChannel(WPARAM) { End(1); }

void CProgressIFDlg::OnResultTQStatus(WPARAM) {}

void CProgressIFDlg::HandOnWait() const {
    if (m_hStatusWindow) m_pMeter->HandOnWait(m_hStatusWindow);
}

void CProgressIFDlg::ShowInFront() const {
    BringToFront();
    ShowWindow(m_hWnd, SW_SHOW);
}

void CProgressIFDlg::DisableItems(int iFirst, int iSecond) const {
    EnableWindow(GetDlgItem(m_hWnd, iFirst), FALSE);
    EnableWindow(GetDlgItem(m_hWnd, iSecond), FALSE);
}
