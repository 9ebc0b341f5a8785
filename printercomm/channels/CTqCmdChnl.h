// A command channel: a worker thread that opens a channel of the printer, sends the queued
// commands one per cycle, queues each reply and tells its owner with WM_TQSENDREV (posted to
// the owner's window, or through the owner's callback on the worker thread).
#pragma once
#include <vector>
#include "CCriticalLock.h"
#include "CTqApiEx2.h"
#include "CWorkerThread.h"
#include "TqCommandQueue.h"
#include "TqReport.h"

// wParam: the channel handle (0 when none is open); lParam: the exchange's result.
#define WM_TQSENDREV (WM_USER + 0x14)

// Pauses of the command thread: before its first exchange, and its interval between
// exchanges when it reports through a callback or to a window. Then the longest that the
// sends of SendQueuedAndEnd together wait for their replies (never more than one reply wait
// of the channel).
struct CommandThreadPauses {
    DWORD dwFirstMs = 500;
    DWORD dwCallbackIntervalMs = 500;
    DWORD dwWindowIntervalMs = 1000;
    DWORD dwEndReplyWaitMs = CTqApiEx::kLocalReplyWaitMs;
};

class CTqCmdChnl : public CTqApiEx2 {
public:
    // dwChannelId 0: the channel is selected later (by the owner or the thread's id list).
    CTqCmdChnl(int nKind, LPCWSTR lpszName, DWORD dwChannelId, CommandThreadPauses pauses = {});
    // Stops the thread (waiting) and frees both queues.
    ~CTqCmdChnl() override;

    // Starts the thread for an owner that opened the channel itself: the callback interval. 1
    // started, 0 not (also while the thread runs). Commands queued before the start stay
    // queued and are sent.
    int StartBlockingThread(HWND hWnd, TqReportCallback pfnCallback, void* pUserData);
    // Starts the thread with the channel ids to open, in order, ended by 0 (cbIds bytes at
    // most): the window interval, replies posted to the window. 1 started, 0 not.
    int StartBlockingThread(HWND hWnd, const DWORD* pChannelIds, int cbIds);
    // Clears the running flag; with bWait, ends the thread's reply wait and waits for the
    // thread. Then empties both queues (under their locks).
    // bWait = FALSE only from the thread's own callback.
    void EndBlockingThread(BOOL bWait);
    // For an owner that ends right after queueing: ends the thread (waiting), then sends the
    // commands still queued from the calling thread, opening the channel when needed, and
    // empties both queues. A command the thread sent is not sent again. The sends together
    // wait one reply wait at most (dwEndReplyWaitMs); replies are neither kept nor reported,
    // and the trace log names each command that got none.
    void SendQueuedAndEnd();
    // Waits for a thread that its owner's callback stops (an owner without a window).
    void WaitForThread() { m_Thread.Join(); }
    // The owner's end of the channel: ends the thread (waiting), then cancels a receive still
    // pending and closes an open channel.
    void Shutdown();

    // Queues a copy of a plain command.
    void AddSendRequest(const BYTE* pData, int nLength);
    // Queue "ex" / the "ii" command of an ink position (0 to 5), each wrapped in SNMP when
    // the network channel's print server takes SNMP. SendInkInfoCommand gives 1, or 0 for a
    // position outside the table.
    void SendDrakReplacementReset();
    int SendInkInfoCommand(int iPosition);

    // A copy of the oldest reply (it stays queued); FALSE when none is queued, which is how
    // an owner tells a WM_TQSENDREV that no exchange of this channel sent (any process can
    // post one) and ignores it.
    BOOL GetReply(TqCommandRecord& record);
    void RemoveReply();

    DWORD GetInterval() const { return m_dwInterval; }
    BOOL IsThreadRunning() const { return m_Thread.IsRunning(); }

private:
    static void ThreadEntry(void* pContext);
    int Start(HWND hWnd, TqReportCallback pfnCallback, void* pUserData, DWORD dwInterval, std::vector<DWORD> ids);
    void TqBlockingThreadMain();
    // Opens the first channel of the id list that can be opened; FALSE when none can.
    BOOL OpenListedChannel();
    void QueueCommand(const BYTE* pCommand, int nLength);
    // Clears the running flag; with bWait, ends the thread's reply wait and waits for it.
    void StopThread(BOOL bWait);
    // StopThread's interrupt: cancels a receive that waits on the open channel.
    static void CancelWaitingReceive(HANDLE hThread, void* pContext);
    // One exchange: takes the oldest request off the queue, sends it, queues its reply,
    // reports it. FALSE when the thread is to end.
    BOOL SendOldestRequest();
    // SendQueuedAndEnd's sends.
    void SendWithOneReplyWait(const std::vector<TqCommandRecord>& requests);

    TqCommandQueue m_SendQueue;
    CCriticalLock m_CsSend;
    TqCommandQueue m_ReplyQueue;
    CCriticalLock m_CsReply;
    std::vector<DWORD> m_ChannelIds;
    const CommandThreadPauses m_Pauses;
    DWORD m_dwInterval;
    CWorkerThread m_Thread;
    TqReportTarget m_Target;
};
