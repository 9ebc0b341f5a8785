// The status window's slot for its printer in the shared map: a request for a printer whose
// window runs is handed over to that window, which answers whether it took it and refuses it
// while it ends.
#include "CDetail.h"

#include "CTraceLog.h"
#include "ModuleState.h"
#include "SharedPrinterMap.h"
#include "StatusWindowDefs.h"
#include "WindowText.h"

BOOL CDetail::CheckAndHandOver() {
    constexpr int kAttempts = 2;
    for (int iAttempt = 0; iAttempt < kAttempts; ++iAttempt) {
        HWND hOther = nullptr;
        HANDLE hMapping = nullptr;
        const int iCheck =
            MultiExecuteCheck(m_strPrinterName, m_strPortName, APPSEL_STATUS, m_hWnd, &hOther, &hMapping);
        pBaseInfo->SetMapHandle(hMapping);
        const HandOverResult result = HandOver(iCheck, hOther);
        if (result != HandOverResult::Refused) return result == HandOverResult::End;
        // An end asked during the send ends the start here: no look-up claims the slot for it.
        if (IsEnding()) break;
    }
    // A window held the slot at each check and did not take the request (it ended, or it stays
    // busy past the send's bound), or an end came first and the slot was not looked up again: the
    // slot is not this window's to free, and the request is lost.
    CTraceLog(L"CDetail::CheckAndHandOver").Print(L"the request was refused\n");
    m_bMapReleased = TRUE;
    return TRUE;
}

CDetail::HandOverResult CDetail::HandOver(int iCheckResult, HWND hOther) {
    CTraceLog log(L"CDetail::HandOver");
    if (iCheckResult == 2) {
        RunMessageBox(nullptr, LoadText(IDS_MAP_ERROR), LoadText(IDS_KLV_CAPTION), MB_OK);
        return HandOverResult::End;
    }
    if (iCheckResult != 1) return HandOverResult::RunOwn;
    if (!hOther) return HandOverResult::End;
    UINT uMsg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    COPYDATASTRUCT cds{};
    switch (m_iDialogType) {
    case KLV_DLGTYPE_POPUP: {
        // The window that takes the popup request brings itself to the front.
        DWORD dwOther = 0;
        GetWindowThreadProcessId(hOther, &dwOther);
        AllowSetForegroundWindow(dwOther);
        uMsg = WM_USERSHOWPOPUP;
        break;
    }
    case KLV_DLGTYPE_DETAIL:
        SetForegroundWindow(hOther);
        uMsg = WM_USERDETAIL;
        break;
    case KLV_DLGTYPE_PROGRESS:
        if (m_pJobRecord) {
            // The record's own total size, held to the bytes the host gave.
            DWORD cbRecord = *reinterpret_cast<const DWORD*>(m_pJobRecord);
            if (cbRecord > m_cbJobRecord) cbRecord = m_cbJobRecord;
            cds = {0, cbRecord, const_cast<BYTE*>(m_pJobRecord)};
            uMsg = WM_COPYDATA;
            wParam = reinterpret_cast<WPARAM>(m_hWnd);
            lParam = reinterpret_cast<LPARAM>(&cds);
        }
        break;
    default: break;
    }
    // Sent, not posted, so that a window that has begun its end can refuse the request. The
    // request is handed over only when the other window took it: a send that fails (the window
    // ended after the check, or it is busy past the send's bound, as in an end that waits for a
    // printer; a hung window must not hang this host) or that an ending window answers with 0 is
    // a refusal, and the map is checked again.
    DWORD_PTR dwResult = 0;
    const BOOL bTaken = uMsg == 0 || (SendMessageTimeoutW(hOther, uMsg, wParam, lParam, SMTO_ABORTIFHUNG,
                                                          kHandOverTimeoutMs, &dwResult) != 0 &&
                                      dwResult != 0);
    if (!bTaken) {
        log.Print(L"%p did not take the request\n", hOther);
        return HandOverResult::Refused;
    }
    m_bHandedOver = TRUE;
    log.Print(L"handed over to %p\n", hOther);
    return HandOverResult::End;
}

void CDetail::ReleaseMapSlot() {
    if (m_bHandedOver || m_bMapReleased || !pBaseInfo->GetMapHandle()) return;
    ReleaseMapPrinter(pBaseInfo->GetMapHandle(), m_strPrinterName, m_strPortName, APPSEL_STATUS, m_hWnd);
    m_bMapReleased = TRUE;
}

INT_PTR CDetail::AnswerRequest(Handler pfnTake, WPARAM wParam, LPARAM lParam) {
    if (!IsEnding()) (this->*pfnTake)(wParam, lParam);
    // An end that began while the request was taken (adding a job can wait, handling the messages
    // other threads send) refuses it as well.
    const BOOL bTaken = !IsEnding();
    if (!bTaken) ReleaseMapSlot();
    SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, bTaken);
    return 1;
}

INT_PTR CDetail::OnCopyDataMsg(WPARAM, LPARAM lParam) {
    const auto* pCds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (pCds && pCds->lpData) OnCopyData(static_cast<const BYTE*>(pCds->lpData), pCds->cbData);
    return 1;
}

INT_PTR CDetail::OnUserDetailMsg(WPARAM, LPARAM) {
    OnUserDetail();
    return 1;
}

INT_PTR CDetail::OnUserShowPopupMsg(WPARAM, LPARAM) {
    // The window as it is, in front; a hidden window stays hidden.
    if (IsWindowVisible(m_hWnd)) BringToFront();
    return 1;
}
