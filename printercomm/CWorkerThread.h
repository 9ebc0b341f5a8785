// The worker thread of a channel object: the thread handle, the running flag that the owner
// clears to stop it, and a stop event that cuts the thread's pauses short so that a stop
// does not wait out a whole polling period.
#pragma once
#include <windows.h>
#include <atomic>
#include "CScopedHandle.h"

class CWorkerThread {
public:
    using ThreadMain = void (*)(void* pContext);

    CWorkerThread() = default;
    ~CWorkerThread() { Stop(TRUE); }
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Starts pfnMain(pContext) on a new thread and sets the running flag; FALSE when the
    // thread could not be created (the flag stays clear).
    BOOL Start(ThreadMain pfnMain, void* pContext);
    // Clears the running flag and wakes the thread's pause. With bWait, waits for the thread
    // to end and closes its handle; a thread that stops itself never waits for itself.
    void Stop(BOOL bWait);
    // Waits, without a limit, for a thread that ends by itself (its running flag stays as it
    // is) and closes its handle; never from the thread itself.
    void Join();
    BOOL IsRunning() const { return m_bRunning.load(); }
    // Sleeps up to dwMilliseconds or until a stop; returns the running flag.
    BOOL Pause(DWORD dwMilliseconds) const;
    // TRUE on the worker thread itself.
    BOOL IsCurrentThread() const { return m_dwThreadId != 0 && GetCurrentThreadId() == m_dwThreadId; }

private:
    static DWORD WINAPI ThreadProc(LPVOID lpParameter);

    CScopedHandle m_hThread;
    CScopedHandle m_hStopEvent;
    std::atomic<DWORD> m_dwThreadId{0};
    std::atomic<BOOL> m_bRunning{FALSE};
    ThreadMain m_pfnMain = nullptr;
    void* m_pContext = nullptr;
};
