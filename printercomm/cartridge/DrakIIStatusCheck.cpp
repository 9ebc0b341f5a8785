/*
 * Reads the cartridge chips one after another and marks the slots whose logo text is not the
 * maker's. CheckComInkStatus first runs the ordinary status check, picks a channel in Initialize
 * and then starts the run; OnInitCheck opens the channel, starts its worker, builds the slot mask
 * and queues the first command. From then on each reply drives the next step: OnResultCmdSendRev
 * stores it, clears the slot's bit and sends again until the mask is used up. The logo verdicts
 * are computed once, at the end.
 */
#include "DrakIIStatusCheck.h"

#include <new>

#include "CTraceLog.h"
#include "CartridgeReplies.h"
#include "LogoCheck.h"

DrakIIStatusCheck::DrakIIStatusCheck(DrakCheckPauses pauses) : m_Pauses(pauses), m_StatusCheck(pauses.status) {}

DrakIIStatusCheck::~DrakIIStatusCheck() {
    // The worker holds a pointer to this object, so the channel is shut down while the members
    // still exist. It is null if no check got as far as Initialize.
    if (m_pChannel) m_pChannel->Shutdown();
}

int DrakIIStatusCheck::CheckComInkStatus(LPCWSTR lpszPrinter, int iMode, BOOL bAllowAll) {
    CTraceLog log(L"DrakIIStatusCheck::CheckComInkStatus");
    m_iResult = DRAK_OK;
    m_strPrinter = lpszPrinter;
    m_iMode = iMode;
    m_bAllowAll = bAllowAll;
    m_nChecked = 0;
    m_StatusCheck.SetUseWindow(UsesWindow());
    const int iStatus = m_StatusCheck.CheckPrnStatus(lpszPrinter, iMode);
    if (iStatus != DRAK_OK) return m_iResult = iStatus;
    const int iInit = Initialize();
    if (iInit != DRAK_OK) return m_iResult = iInit;
    RunCheck();
    log.Print(L"exit : %d, %d slots checked\n", m_iResult, m_nChecked);
    return m_iResult;
}

int DrakIIStatusCheck::Initialize() {
    if (m_strPrinter.IsEmpty()) return DRAK_ERR_NO_PRINTER;
    m_pChannel.reset(new (std::nothrow)
                         CTqCmdChnl(TQ_KIND_PRINTER, m_strPrinter, TQ_CHANNEL_NETWORK, m_Pauses.command));
    if (!m_pChannel) return DRAK_ERR_NO_OBJECT;
    if (!m_pChannel->IsEnabled()) return DRAK_ERR_DISABLED;
    // If the network channel was not selected, the local one is tried in command mode, and a
    // selection that still carries the network bit is refused.
    if (!m_pChannel->IsSelected()) {
        if (m_pChannel->SelectChannel(TQ_CHANNEL_LOCAL, TQ_MODE_COMMAND) != 1) return DRAK_ERR_NO_CHANNEL;
        if (m_pChannel->GetSelectedMode() & TQ_MODE_NETWORK) return DRAK_ERR_NO_CHANNEL;
    }
    return DRAK_OK;
}

BOOL DrakIIStatusCheck::OnInitCheck() {
    CTraceLog log(L"DrakIIStatusCheck::OnInitDialog");
    const BOOL bNetwork = m_pChannel->GetSelectedChannelId() == TQ_CHANNEL_NETWORK;
    // The print server is queried only on the network channel, and only after opening succeeded.
    if (m_pChannel->OpenChannel() <= 0 || (bNetwork && m_pChannel->CheckPrintServer() != 1)) {
        m_iResult = DRAK_ERR_NO_CHANNEL;
        return FALSE;
    }
    // A parse result left from an earlier run would make CheckLOGOstringErr judge a slot that was
    // not read this time.
    m_ParseResults.fill(0);
    m_LogoErrors.fill(0);
    for (CDrakCartridgeInfo& record : m_Records) record.Reset();
    // With a window the worker's reports go to m_hWnd; otherwise it gets CallHandlerSlot and this
    // object.
    if (!m_pChannel->StartBlockingThread(UsesWindow() ? m_hWnd : nullptr, CallHandlerSlot, this)) {
        m_iResult = DRAK_ERR_EXCHANGE;
        return FALSE;
    }
    Sleep(m_Pauses.dwSettleMs);
    if (m_iMode == 1) {
        m_lRcValue = m_StatusCheck.GetRCFlag();
        if (m_lRcValue == -1) {
            if (!m_bAllowAll) {
                log.Print(L"RC flags unknown\n");
                m_iResult = DRAK_ERR_NO_SLOT;
                return FALSE;
            }
            m_lRcValue = 0;
        }
        // 0 stands for all slots, while 0x05 asks slots 0 and 2. The mask loses its bits as slots
        // are done, so m_lRcValue is kept for the verdict at the end.
        m_dwSlotMask = m_lRcValue == 0 ? 0x3F : static_cast<DWORD>(m_lRcValue);
    } else {
        m_lRcValue = 0;
        m_dwSlotMask = 0x3F;
    }
    return SendNextSlot();
}

int DrakIIStatusCheck::NextSlot() const {
    // Bits above the six slots are ignored. Mask 0x14 gives slot 2 and, once that bit is cleared,
    // slot 4.
    for (int i = 0; i < kCartridgeSlots; ++i) {
        if (m_dwSlotMask & (1u << i)) return i;
    }
    return -1;
}

BOOL DrakIIStatusCheck::SendNextSlot() {
    const int iSlot = NextSlot();
    if (iSlot < 0) {
        m_iResult = DRAK_ERR_NO_SLOT;
        return FALSE;
    }
    // The state is set before the command is queued: without a window the worker may report
    // the reply before this function returns.
    m_iSlot = iSlot;
    // Counts the sends for the current slot, repeats included; it returns to 0 when the slot is
    // done.
    ++m_nSends;
    m_iState = 1;
    m_pChannel->SendInkInfoCommand(iSlot);
    return TRUE;
}

BOOL DrakIIStatusCheck::OnWorkerMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_TQSENDREV: OnResultCmdSendRev(wParam, lParam); return TRUE;
    // The check's own command channel reports no status results: such a message came from
    // another process and is ignored.
    case WM_RESULT_TQSTCHANNEL:
    case WM_RESULT_TQSTATUS: return TRUE;
    default: return FALSE;
    }
}

void DrakIIStatusCheck::StopWorker(BOOL bWait) {
    if (m_pChannel) m_pChannel->EndBlockingThread(bWait);
}

void DrakIIStatusCheck::WaitForWorker() {
    if (m_pChannel) m_pChannel->WaitForThread();
}

void DrakIIStatusCheck::OnResultCmdSendRev(WPARAM wParam, LPARAM lParam) {
    CTraceLog log(L"DrakIIStatusCheck::OnResultCmdSendRev");
    if (IsDone()) {
        EndCheck();
        return;
    }
    const WPARAM hChannel = m_pChannel->IsChannelOpen() ? static_cast<WPARAM>(m_pChannel->GetChannelHandle()) : 0;
    if (wParam != hChannel || m_iState != 1) return;
    // Any process can post the message: without a queued reply it is not this channel's.
    TqCommandRecord record;
    if (!m_pChannel->GetReply(record)) return;
    // Removed before the result is looked at, so that a failed exchange leaves no reply behind to
    // be taken for the next one.
    m_pChannel->RemoveReply();
    if (static_cast<int>(lParam) <= 0) {
        log.Print(L"TQAPI function call error. return value = %d\n", static_cast<int>(lParam));
        Fail(DRAK_ERR_EXCHANGE);
        return;
    }
    m_ParseResults[m_iSlot] =
        AnalyzeInfomationData(record.Reply.data(), static_cast<int>(record.Reply.size()), &m_Records, m_iSlot);
    // Only a print server of type 1 gets a repeat. Elsewhere the -1 stays in the slot's parse
    // result and the check moves on.
    if (m_pChannel->GetPrintServerType() == 1 && m_ParseResults[m_iSlot] == -1) {
        // The count is 1 after the first send, so the third unreadable reply fails the check.
        if (m_nSends >= kMaxSends) {
            log.Print(L"slot %d unreadable after %d sends\n", m_iSlot, m_nSends);
            Fail(DRAK_ERR_UNREADABLE);
            return;
        }
        Sleep(m_Pauses.dwResendMs);
        // The slot's bit is still set, so this asks the same slot again.
        if (!SendNextSlot()) EndCheck();
        return;
    }
    m_nSends = 0;
    m_dwSlotMask &= ~(1u << m_iSlot);
    // The mask can be nonzero with no slot left: 0x41 becomes 0x40 after slot 0, and the check
    // must finish then.
    if (m_dwSlotMask != 0 && NextSlot() >= 0) {
        SendNextSlot();
        return;
    }
    m_iState = 2;
    CheckLOGOstringErr();
    EndCheck();
}

void DrakIIStatusCheck::CheckLOGOstringErr() {
    CTraceLog log(L"DrakIIStatusCheck::CheckLOGOstringErr");
    m_LogoErrors.fill(0);
    const DWORD dwRc = m_lRcValue == 0 ? 0x3F : static_cast<DWORD>(m_lRcValue);
    for (int i = 0; i < kCartridgeSlots; ++i) {
        // A slot that was not asked or did not parse is neither counted nor marked as an error.
        if (m_ParseResults[i] <= 0 || !(dwRc & (1u << i))) continue;
        ++m_nChecked;
        const CDrakCartridgeInfo& record = m_Records[i];
        // Format version 0 passes without a look at the logo text.
        if (record.bFormatVersion != 0 && !IsMakerLogoText(record.strLogo)) m_LogoErrors[i] = 1;
        log.Print(L"*** Bit %d   ink : %s\n", i, m_LogoErrors[i] ? L"NG" : L"OK");
    }
}
