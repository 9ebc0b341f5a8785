// The status window's slot for its printer in the shared map: a request for a printer whose
// window runs is handed over to that window, which refuses it while it ends.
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
        if (m_bEnding) break;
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
        MessageBoxW(nullptr, LoadText(IDS_MAP_ERROR), LoadText(IDS_KLV_CAPTION), MB_OK);
        return HandOverResult::End;
    }
    if (iCheckResult != 1) return HandOverResult::RunOwn;
    if (!hOther) return HandOverResult::End;
    // The request is handed over only when the other window took it: a send that fails (the
    // window ended after the check, or it is busy past the send's bound, as in an end that waits
    // for a printer) or that an ending window answers with 0 is a refusal, and the map is checked
    // again.
    BOOL bTaken = TRUE;
    DWORD_PTR dwResult = 0;
    switch (m_iDialogType) {
    case KLV_DLGTYPE_POPUP:
        // A hung first window must not hang this host: the send gives up on it.
        bTaken =
            SendMessageTimeoutW(hOther, WM_USERSHOWPOPUP, 0, 0, SMTO_ABORTIFHUNG, kHandOverTimeoutMs, &dwResult) != 0;
        if (bTaken) SetForegroundWindow(hOther);
        break;
    case KLV_DLGTYPE_DETAIL:
        // Sent, not posted, so that a window that has begun its end can refuse the request; a
        // window busy past the bound still gets it once it takes its messages again.
        SetForegroundWindow(hOther);
        bTaken =
            SendMessageTimeoutW(hOther, WM_USERDETAIL, 0, 0, SMTO_ABORTIFHUNG, kHandOverTimeoutMs, &dwResult) != 0 &&
            dwResult != 0;
        break;
    case KLV_DLGTYPE_PROGRESS:
        if (m_pJobRecord) {
            // The record's own total size, held to the bytes the host gave.
            DWORD cbRecord = *reinterpret_cast<const DWORD*>(m_pJobRecord);
            if (cbRecord > m_cbJobRecord) cbRecord = m_cbJobRecord;
            COPYDATASTRUCT cds{0, cbRecord, const_cast<BYTE*>(m_pJobRecord)};
            // An ending window refuses the record (0) after giving its slot up.
            bTaken = SendMessageTimeoutW(hOther, WM_COPYDATA, reinterpret_cast<WPARAM>(m_hWnd),
                                         reinterpret_cast<LPARAM>(&cds), SMTO_ABORTIFHUNG, kHandOverTimeoutMs,
                                         &dwResult) != 0 &&
                     dwResult != 0;
        }
        break;
    default: break;
    }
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

INT_PTR CDetail::OnCopyDataMsg(WPARAM, LPARAM lParam) {
    // The sender learns from the result whether the request was taken. An ending window takes
    // none, and frees its slot first, so that the sender can run a window of its own.
    const auto* pCds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (m_bEnding) {
        ReleaseMapSlot();
    } else if (pCds && pCds->lpData) {
        OnCopyData(static_cast<const BYTE*>(pCds->lpData), pCds->cbData);
    }
    SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, m_bEnding ? FALSE : TRUE);
    return 1;
}

INT_PTR CDetail::OnUserDetailMsg(WPARAM, LPARAM) {
    // A second start's detail request: as for a job record, the sender learns from the result
    // whether it was taken, and an ending window frees its slot and takes none.
    const BOOL bTaken = !m_bEnding;
    if (bTaken) {
        OnUserDetail();
    } else {
        ReleaseMapSlot();
    }
    SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, bTaken);
    return 1;
}
