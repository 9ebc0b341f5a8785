#include "CTqCmdChnl.h"
#include "CTraceLog.h"
#include "PrinterCommands.h"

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
    // A reply the thread still waits for is not wanted any more: end the wait, so that the
    // stop does not last the whole reply wait.
    const BOOL bWaiting = m_Thread.IsRunning() && IsChannelOpen() && !m_Thread.IsCurrentThread();
    m_Thread.Stop(FALSE);
    if (bWaiting) CancelReceive();
    m_Thread.Stop(bWait);
}

void CTqCmdChnl::SendQueuedAndEnd() {
    StopThread(TRUE);
    std::vector<TqCommandRecord> requests;
    {
        CCriticalLockScope lock(m_CsSend);
        for (TqCommandRecord request; m_SendQueue.CopyOldest(request); m_SendQueue.RemoveOldest())
            requests.push_back(request);
    }
    if (!requests.empty() && (IsChannelOpen() || OpenListedChannel())) {
        for (const TqCommandRecord& request : requests) {
            std::vector<BYTE> reply;
            CommonTQSend(request.Command.data(), static_cast<int>(request.Command.size()), reply, request.bWrapped);
        }
    }
    EndBlockingThread(TRUE);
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
    }
    if (!m_Thread.IsRunning()) return FALSE;
    TqCommandRecord exchange = request;
    exchange.iResult = CommonTQSend(request.Command.data(), static_cast<int>(request.Command.size()), exchange.Reply,
                                    request.bWrapped);
    if (exchange.iResult <= 0) exchange.Reply.clear();
    {
        CCriticalLockScope lock(m_CsReply);
        m_ReplyQueue.Append(exchange);
    }
    if (!m_Thread.IsRunning()) return FALSE;
    m_Target.Report(WM_TQSENDREV, IsChannelOpen() ? static_cast<WPARAM>(m_hChannel) : 0,
                    static_cast<LPARAM>(exchange.iResult));
    // A callback that stopped the thread has emptied the queues already.
    if (!m_Thread.IsRunning()) return FALSE;
    CCriticalLockScope lock(m_CsSend);
    m_SendQueue.RemoveOldest();
    return TRUE;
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
