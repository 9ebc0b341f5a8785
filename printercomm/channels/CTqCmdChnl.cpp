#include "CTqCmdChnl.h"
#include <algorithm>
#include "CTraceLog.h"
#include "PrinterCommands.h"
#include "SnmpPacket.h"

namespace {

// A stop cancels the thread's receive this often until the thread has ended.
constexpr DWORD kCancelRepeatMs = 100;

bool IsCommandLetter(BYTE by) { return (by >= 'a' && by <= 'z') || (by >= 'A' && by <= 'Z'); }

// Names a command that got no reply (result iResult) in the trace log: by its two letters
// and its bytes, or, sent in SNMP, by the packet's trace, which hides the community.
void TraceUnanswered(CTraceLog& log, const TqCommandRecord& request, int iResult) {
    const std::vector<BYTE>& command = request.Command;
    const int nLength = static_cast<int>(command.size());
    if (request.bWrapped) {
        log.Print(L"no reply (%d) to the command of this SNMP request:\n", iResult);
        TraceSnmpPacket(log, command.data(), nLength);
        return;
    }
    if (nLength >= 2 && IsCommandLetter(command[0]) && IsCommandLetter(command[1]))
        log.Print(L"no reply (%d) to \"%c%c\"\n", iResult, static_cast<wchar_t>(command[0]),
                  static_cast<wchar_t>(command[1]));
    log.Dump(command.data(), nLength, L"unanswered command:");
}

}  // namespace

CTqCmdChnl::CTqCmdChnl(int nKind, LPCWSTR lpszName, DWORD dwChannelId, CommandThreadPauses pauses)
    : CTqApiEx2(nKind, lpszName, dwChannelId, TQ_MODE_COMMAND),
      m_Pauses(pauses),
      m_dwInterval(pauses.dwWindowIntervalMs) {
    m_CsSend.Initialize();
    m_CsReply.Initialize();
}

CTqCmdChnl::~CTqCmdChnl() { EndBlockingThread(TRUE); }

int CTqCmdChnl::StartBlockingThread(HWND hWnd, TqReportCallback pfnCallback, void* pUserData) {
    if (m_Thread.IsRunning()) return 0;
    return Start(hWnd, pfnCallback, pUserData, m_Pauses.dwCallbackIntervalMs, {});
}

int CTqCmdChnl::StartBlockingThread(HWND hWnd, const DWORD* pChannelIds, int cbIds) {
    if (m_Thread.IsRunning()) return 0;
    // The ids up to the 0 that ends the list, never past the size the caller gave.
    std::vector<DWORD> ids;
    const int nIds = pChannelIds && cbIds > 0 ? cbIds / static_cast<int>(sizeof(DWORD)) : 0;
    for (int i = 0; i < nIds && pChannelIds[i] != 0; ++i) ids.push_back(pChannelIds[i]);
    return Start(hWnd, nullptr, nullptr, m_Pauses.dwWindowIntervalMs, std::move(ids));
}

int CTqCmdChnl::Start(HWND hWnd, TqReportCallback pfnCallback, void* pUserData, DWORD dwInterval,
                      std::vector<DWORD> ids) {
    // A thread that its callback stopped has ended (or is ending): join it before its data
    // changes. Its stop emptied the queues then; what the owner queued since, before this
    // start, is kept and sent.
    m_Thread.Stop(TRUE);
    m_ChannelIds = std::move(ids);
    m_Target = TqReportTarget{hWnd, pfnCallback, pUserData};
    m_dwInterval = dwInterval;
    return m_Thread.Start(ThreadEntry, this) ? 1 : 0;
}

void CTqCmdChnl::StopThread(BOOL bWait) {
    if (!bWait || !m_Thread.IsRunning() || m_Thread.IsCurrentThread()) {
        m_Thread.Stop(bWait);
        return;
    }
    // The reply of an exchange under way is not wanted any more, and the stop must not last a
    // reply wait: a receive that the thread has yet to begin (it may still be sending) takes
    // only what has arrived, and one that waits is ended. A receive that the thread was
    // entering, its wait already chosen, misses a cancel made before it waits: the cancel is
    // made again until the thread has ended.
    ShareReplyWait(0);
    m_Thread.StopInterrupting(CancelWaitingReceive, this, 0, kCancelRepeatMs);
    ShareReplyWait(kOwnReplyWaits);
}

void CTqCmdChnl::CancelWaitingReceive(HANDLE, void* pContext) {
    auto* pChannel = static_cast<CTqCmdChnl*>(pContext);
    if (pChannel->IsChannelOpen()) pChannel->CancelReceive();
}

void CTqCmdChnl::SendQueuedAndEnd() {
    StopThread(TRUE);
    std::vector<TqCommandRecord> requests;
    {
        CCriticalLockScope lock(m_CsSend);
        for (TqCommandRecord request; m_SendQueue.CopyOldest(request); m_SendQueue.RemoveOldest())
            requests.push_back(request);
    }
    if (!requests.empty()) SendWithOneReplyWait(requests);
    EndBlockingThread(TRUE);
}

void CTqCmdChnl::SendWithOneReplyWait(const std::vector<TqCommandRecord>& requests) {
    CTraceLog log(L"CTqCmdChnl::SendWithOneReplyWait");
    // The owner is ending, on its own thread: a printer that answers none of the commands
    // holds it one reply wait in all, not one per command.
    ShareReplyWait(static_cast<int>(std::min<DWORD>(m_Pauses.dwEndReplyWaitMs, ReplyWaitMs())));
    if (IsChannelOpen() || OpenListedChannel()) {
        for (const TqCommandRecord& request : requests) {
            std::vector<BYTE> reply;
            const int iResult =
                CommonTQSend(request.Command.data(), static_cast<int>(request.Command.size()), reply, request.bWrapped);
            if (iResult <= 0) TraceUnanswered(log, request, iResult);
        }
    }
    ShareReplyWait(kOwnReplyWaits);
}

void CTqCmdChnl::EndBlockingThread(BOOL bWait) {
    StopThread(bWait);
    // Also under the locks: from the thread's own callback the owner may still be queueing.
    {
        CCriticalLockScope lock(m_CsSend);
        m_SendQueue.Clear();
    }
    CCriticalLockScope lock(m_CsReply);
    m_ReplyQueue.Clear();
}

void CTqCmdChnl::Shutdown() {
    EndBlockingThread(TRUE);
    if (!IsChannelOpen()) return;
    CancelReceive();
    CloseChannel();
}

void CTqCmdChnl::AddSendRequest(const BYTE* pData, int nLength) {
    CCriticalLockScope lock(m_CsSend);
    m_SendQueue.Append(TqCommandRecord(pData, nLength, FALSE));
}

void CTqCmdChnl::QueueCommand(const BYTE* pCommand, int nLength) {
    if (!IsWrapping()) {
        AddSendRequest(pCommand, nLength);
        return;
    }
    BYTE packet[kSnmpPacketSize];
    const int nPacket = MakeSnmpPacket(pCommand, nLength, packet);
    if (nPacket <= 0) return;
    CCriticalLockScope lock(m_CsSend);
    m_SendQueue.Append(TqCommandRecord(packet, nPacket, TRUE));
}

void CTqCmdChnl::SendDrakReplacementReset() {
    QueueCommand(kCommandChipReset.data(), static_cast<int>(kCommandChipReset.size()));
}

int CTqCmdChnl::SendInkInfoCommand(int iPosition) {
    InkInfoCommand command;
    if (!MakeInkInfoCommand(iPosition, command)) return 0;
    QueueCommand(command.data(), static_cast<int>(command.size()));
    return 1;
}

BOOL CTqCmdChnl::GetReply(TqCommandRecord& record) {
    CCriticalLockScope lock(m_CsReply);
    return m_ReplyQueue.CopyOldest(record);
}

void CTqCmdChnl::RemoveReply() {
    CCriticalLockScope lock(m_CsReply);
    m_ReplyQueue.RemoveOldest();
}

void CTqCmdChnl::ThreadEntry(void* pContext) { static_cast<CTqCmdChnl*>(pContext)->TqBlockingThreadMain(); }

BOOL CTqCmdChnl::OpenListedChannel() {
    CTraceLog log(L"CTqCmdChnl::OpenListedChannel");
    for (DWORD dwId : m_ChannelIds) {
        if (SelectChannel(dwId, TQ_MODE_COMMAND) == 1 && OpenChannel() > 0) {
            if (dwId == TQ_CHANNEL_NETWORK) CheckPrintServer();
            return TRUE;
        }
    }
    log.Print(L"Channel select error\n");
    return FALSE;
}

BOOL CTqCmdChnl::SendOldestRequest() {
    TqCommandRecord request;
    {
        CCriticalLockScope lock(m_CsSend);
        if (!m_SendQueue.CopyOldest(request)) return TRUE;
        // After a stop the request stays queued for the owner's end (SendQueuedAndEnd).
        if (!m_Thread.IsRunning()) return FALSE;
        // Taken off now: a command that went out is never sent again, whether or not a stop
        // comes before its reply.
        m_SendQueue.RemoveOldest();
    }
    TqCommandRecord exchange = request;
    exchange.iResult = CommonTQSend(request.Command.data(), static_cast<int>(request.Command.size()), exchange.Reply,
                                    request.bWrapped);
    if (exchange.iResult <= 0) exchange.Reply.clear();
    {
        CCriticalLockScope lock(m_CsReply);
        m_ReplyQueue.Append(exchange);
    }
    if (!m_Thread.IsRunning()) {
        // Nobody is told of this exchange any more.
        if (exchange.iResult <= 0) {
            CTraceLog log(L"CTqCmdChnl::SendOldestRequest");
            TraceUnanswered(log, request, exchange.iResult);
        }
        return FALSE;
    }
    m_Target.Report(WM_TQSENDREV, IsChannelOpen() ? static_cast<WPARAM>(m_hChannel) : 0,
                    static_cast<LPARAM>(exchange.iResult));
    return m_Thread.IsRunning();
}

void CTqCmdChnl::TqBlockingThreadMain() {
    CTraceLog log(L"CTqCmdChnl::TqBlockingThreadMain");
    if (m_Thread.Pause(m_Pauses.dwFirstMs)) {
        do {
            if (!IsChannelOpen()) {
                if (m_ChannelIds.empty()) {
                    log.Print(L"Channel selected table NULL\n");
                    continue;
                }
                if (!OpenListedChannel()) continue;
            }
            if (!SendOldestRequest()) break;
        } while (m_Thread.Pause(m_dwInterval));
    }
    log.Print(L"Exit CTqCmdChnl::TqBlockingThreadMain\n");
}
