// A status channel: reads the printer's status reply on a worker thread and reports to its
// owner with a window message (or the owner's callback). This class does one read per start;
// CDetailTqStatus polls for the status window.
#pragma once
#include <vector>

#include "CCriticalLock.h"
#include "CTqApiChannel.h"
#include "CTraceLog.h"
#include "CWorkerThread.h"
#include "TqReport.h"

// wParam: the negative verdict of the model or communication check.
#define WM_RESULT_TQDEVICEID (WM_USER + 0x28)
// wParam: -1 no channel selected; else 0 (one-shot) or the polling thread's verdict.
#define WM_RESULT_TQSTCHANNEL (WM_USER + 0x29)
// wParam: 1 a reply is ready; 0 or a negative code.
#define WM_RESULT_TQSTATUS (WM_USER + 0x2A)

// Pauses of a status thread: before its first read, and between the polls of the status
// window's thread (whose polling period counts in these cycles: n seconds are n cycles).
struct StatusThreadPauses {
    DWORD dwFirstMs = 500;
    DWORD dwCycleMs = 1000;
};

class CTqStatChannel : public CTqApiChannel {
public:
    // No channel yet; mode bits 3.
    CTqStatChannel(int nKind, LPCWSTR lpszName, StatusThreadPauses pauses = {});
    // Stops the thread (waiting), closes an open channel and frees the result.
    ~CTqStatChannel() override;

    // 1 started, 0 not (also while the thread runs).
    virtual int StartStatusThread(HWND hWnd, TqReportCallback pfnCallback, void* pUserData);
    // Clears the running flag; with bWait, waits for the thread and forgets it.
    virtual void EndStatusThread(BOOL bWait);
    // Waits for the thread to end by itself (after its one read, or when a callback stops it).
    void WaitForThread() { m_Thread.Join(); }
    // One status read: 1 reply read, else a failure code.
    virtual int GetPrinterStatus();
    // The i-th status channel id to try; 0 after the last.
    virtual DWORD EnumChannel(int i);

    // 1 opened, 0 a channel was selected but would not open, -1 none was selected.
    int OpenStatusChannel();

    // The last reply read (valid after WM_RESULT_TQSTATUS with wParam 1 that TakeReport took).
    const std::vector<BYTE>& GetResult() const { return m_Result; }
    // TRUE once for each report of this channel's own thread (message and wParam as it made
    // them), after which its result is complete; a message that no report of the thread
    // matches, such as one another process posted, gives FALSE and must be ignored.
    BOOL TakeReport(UINT uMsg, WPARAM wParam);
    BOOL IsThreadRunning() const { return m_Thread.IsRunning(); }

protected:
    virtual void TqStatusThreadMain();
    // Two-call TQGetStatus into a zeroed buffer of the reported size plus one byte: the
    // query's result when it is 0 or negative (but -4), -2 when no buffer could be had (also
    // for a size beyond TQ_MAX_ANSWER_SIZE), else the read's result (the reply's bytes in
    // buffer). *pbQuery tells whether the result is the query's. A channel that is not open
    // gives -1 as the query's result. The result is written to the caller's trace.
    int ReadStatus(CTraceLog& log, std::vector<BYTE>& buffer, BOOL* pbQuery);

    const StatusThreadPauses m_Pauses;
    CWorkerThread m_Thread;
    TqReportTarget m_Target;
    std::vector<BYTE> m_Result;

private:
    struct CompletedReport {
        UINT uMsg = 0;  // 0: none waiting
        WPARAM wParam = 0;
    };

    static void ThreadEntry(void* pContext);
    // Records the report as completed (under the report lock), then makes it.
    void ReportCompleted(UINT uMsg, WPARAM wParam);
    // ReadStatus on a channel known to be open.
    int ReadOpenChannel(std::vector<BYTE>& buffer, BOOL* pbQuery);

    CCriticalLock m_ReportLock;
    CompletedReport m_Completed;
};
