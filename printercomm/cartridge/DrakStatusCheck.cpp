/*
 * Runs a cartridge check from one status reply. CheckPrnStatus builds a fresh channel for the
 * printer and hands over to the base's RunCheck; OnInitCheck opens the channel and starts its
 * thread, and OnWorkerMessage takes the thread's reports. An accepted status report becomes a
 * status object, is judged into one flag per slot and ends the check. The outcome travels in
 * m_iResult, which starts as DRAK_OK and is overwritten where a step fails.
 */
#include "DrakStatusCheck.h"

#include <new>

#include "CTqCmdChnl.h"
#include "CTraceLog.h"
#include "LogoCheck.h"

namespace {
constexpr int kMinStatusReply = 11;  // a status reply is longer than 10 bytes
}  // namespace

// The status thread holds a pointer to this object, so it is ended, with waiting, before the
// channel closes and the members go.
DrakStatusCheck::~DrakStatusCheck() {
    if (!m_pChannel) return;
    m_pChannel->EndStatusThread(TRUE);
    m_pChannel->CloseChannel();
}

LONG DrakStatusCheck::GetRCFlag() const {
    return m_pStatus && m_pStatus->IsValid() ? m_pStatus->GetStatusData().lRcFlags : -1;
}

LONG DrakStatusCheck::GetLogoResult() const {
    return m_pStatus && m_pStatus->IsValid() ? m_pStatus->GetStatusData().lLogoResult : -1;
}

int DrakStatusCheck::CheckPrnStatus(LPCWSTR lpszPrinter, int iMode) {
    CTraceLog log(L"DrakStatusCheck::CheckPrnStatus");
    m_iResult = DRAK_OK;
    m_strPrinter = lpszPrinter;
    m_iMode = iMode;
    if (m_strPrinter.IsEmpty()) return m_iResult = DRAK_ERR_NO_PRINTER;
    m_pChannel.reset(new (std::nothrow) CTqStatChannel(TQ_KIND_PRINTER, m_strPrinter, m_Pauses));
    if (!m_pChannel) return m_iResult = DRAK_ERR_NO_OBJECT;
    if (!m_pChannel->IsEnabled()) {
        log.Print(L"Tqapi disabled\n");
        return m_iResult = DRAK_ERR_DISABLED;
    }
    RunCheck();
    log.Print(L"exit : %d\n", m_iResult);
    return m_iResult;
}

BOOL DrakStatusCheck::OnInitCheck() {
    if (m_pChannel->OpenStatusChannel() != 1) {
        m_iResult = DRAK_ERR_NO_CHANNEL;
        return FALSE;
    }
    // The callback and this object are passed in either case; only the window handle depends on
    // UsesWindow().
    if (!m_pChannel->StartStatusThread(UsesWindow() ? m_hWnd : nullptr, CallHandlerSlot, this)) {
        m_iResult = DRAK_ERR_STATUS;
        return FALSE;
    }
    return TRUE;
}

BOOL DrakStatusCheck::OnWorkerMessage(UINT uMsg, WPARAM wParam, LPARAM) {
    switch (uMsg) {
    case WM_RESULT_TQSTCHANNEL:
    case WM_RESULT_TQSTATUS:
        // Any process can post these: only the reports of the check's own thread count.
        if (!m_pChannel || !m_pChannel->TakeReport(uMsg, wParam)) return TRUE;
        // A channel report means failure whatever its wParam says; a status report hands its
        // wParam on as the result of the read.
        if (uMsg == WM_RESULT_TQSTCHANNEL)
            Fail(DRAK_ERR_NO_CHANNEL);
        else
            OnResultTQStatus(wParam);
        return TRUE;
    case WM_TQSENDREV: return TRUE;
    default: return FALSE;
    }
}

void DrakStatusCheck::StopWorker(BOOL bWait) {
    if (m_pChannel) m_pChannel->EndStatusThread(bWait);
}

void DrakStatusCheck::WaitForWorker() {
    if (m_pChannel) m_pChannel->WaitForThread();
}

void DrakStatusCheck::OnResultTQStatus(WPARAM wParam) {
    CTraceLog log(L"DrakStatusCheck::OnResultTQStatus");
    if (IsDone()) {
        EndCheck();
        return;
    }
    if (m_bHandled) return;
    const std::vector<BYTE>& reply = m_pChannel->GetResult();
    // A failed read or a reply of 10 bytes or fewer builds no status; JudgeStatus then finds none
    // and sets DRAK_ERR_STATUS.
    if (static_cast<int>(wParam) > 0 && static_cast<int>(reply.size()) >= kMinStatusReply) {
        m_bHandled = TRUE;
        const DWORD dwChannel = m_pChannel->IsSelected() ? m_pChannel->GetSelectedChannelId() : 0;
        m_pStatus = m_StatusInfo.CreateStatusObject(dwChannel, reply.data(), static_cast<int>(reply.size()), 0,
                                                    m_pChannel->GetSelectedMode() & kStatusNetworkFlag, FALSE);
    }
    JudgeStatus();
    EndCheck();
}

void DrakStatusCheck::JudgeStatus() {
    CTraceLog log(L"DrakStatusCheck::JudgeStatus");
    m_LogoErrors.fill(0);
    if (!m_pStatus || !m_pStatus->IsValid() || m_pStatus->GetStatusData().bInkCount != kCartridgeSlots) {
        log.Print(L"no status of six inks\n");
        m_iResult = DRAK_ERR_STATUS;
        return;
    }
    const LONG lLogo = GetLogoResult();
    // No logo result is not an error: m_iResult stays as it is and the flags stay zero.
    if (lLogo == -1) return;
    m_bLogoChecked = TRUE;
    if (m_iMode == 1) {
        const LONG lRc = GetRCFlag();
        if (lRc == -1) return;
        // RC flags of 0 select all six slots. Otherwise bit i selects slot i: 0x05 judges slots 0
        // and 2, while 0x40 leaves an empty mask, so no slot is flagged.
        m_dwSlotMask = lRc == 0 ? 0x3F : static_cast<DWORD>(lRc) & 0x3F;
        CheckLOGOflagErr(lLogo, m_dwSlotMask, m_LogoErrors);
    } else {
        CheckLOGOflagErr(lLogo, 0x3F, m_LogoErrors);
    }
    log.Print(L"logo result %#x, RC flags %#x\n", lLogo, GetRCFlag());
}
