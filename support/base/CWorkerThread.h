// The one way the system starts a thread: the thread handle, the running flag that the owner
// clears to stop it, and a stop event that cuts the thread's pauses short so that a stop does
// not wait out a whole period.
//
// Limits: the worker must return soon after its running flag clears (check Pause's result), and
// must not wait for what its stopper holds (a lock, the loader lock in DllMain): Stop(TRUE) and
// the destructor wait without a limit, so such a worker hangs its owner's end.
//
// A class that runs a worker takes the lengths of its worker's pauses as a constructor
// argument (a struct of its own whose defaults are the documented values), so that tests can
// pass short ones instead of waiting out real seconds.
#pragma once
#include <windows.h>
#include <atomic>

#include "Owners.h"

class CWorkerThread {
public:
    using ThreadMain = void (*)(void* pContext);

    CWorkerThread();
    ~CWorkerThread() { Stop(TRUE); }
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // FALSE when the stop event could not be made: no thread can be started then.
    BOOL IsReady() const { return m_hStopEvent.IsValid(); }
    // Starts pfnMain(pContext) on a new thread and sets the running flag; FALSE when the
    // thread could not be created (the flag stays clear).
    BOOL Start(ThreadMain pfnMain, void* pContext);
    // Clears the running flag and wakes the thread's pause. With bWait, waits for the thread
    // to end and closes its handle; a thread that stops itself never waits for itself. While
    // it waits, messages that other threads send to this thread's windows are handled, so a
    // worker blocked in SendMessage to its owner cannot hang the stop.
    void Stop(BOOL bWait);
    // What StopInterrupting calls to break off a call that the stop event does not reach.
    using Interrupt = void (*)(HANDLE hThread, void* pContext);
    // Stop(TRUE) for a worker that can sit in a call its stop event does not reach (a remote
    // call to a service that does not answer): when the thread has not ended dwGraceMs after
    // the stop, pfnInterrupt(thread handle, pContext) runs, and again every dwRepeatMs until
    // the thread has ended. The wait handles sent messages as Stop's does; it ends only with
    // the thread, so an interrupt that cannot end the call leaves it waiting as Stop does.
    void StopInterrupting(Interrupt pfnInterrupt, void* pContext, DWORD dwGraceMs, DWORD dwRepeatMs);
    // Waits, without a limit, for a thread that ends by itself (its running flag stays as it
    // is) and closes its handle; never from the thread itself.
    void Join();
    // The same with a limit: TRUE (and the handle closed) when the thread has ended.
    BOOL Join(DWORD dwTimeoutMs);
    // Lets a thread that owns everything it uses run on without this object: nobody waits for
    // it, its handle is closed.
    void Detach();
    BOOL IsRunning() const { return m_bRunning.load(); }
    // TRUE from a successful Start until the thread is joined.
    BOOL HasThread() const { return m_hThread.IsValid(); }
    // The thread's handle, still owned here (null without a thread): for waits and queries
    // that need the handle itself, such as the thread's CPU times.
    HANDLE Handle() const { return m_hThread.Get(); }
    // Sleeps up to dwMilliseconds or until a stop; returns the running flag.
    BOOL Pause(DWORD dwMilliseconds) const;
    // TRUE on the worker thread itself.
    BOOL IsCurrentThread() const { return m_dwThreadId != 0 && GetCurrentThreadId() == m_dwThreadId; }

private:
    // What the new thread runs, owned by the thread: a detached thread reads nothing of this object.
    struct StartRecord {
        ThreadMain pfnMain;
        void* pContext;
    };
    static DWORD WINAPI ThreadProc(LPVOID lpParameter);
    // TRUE when the thread ended within dwTimeoutMs (INFINITE: no limit).
    BOOL WaitForThread(DWORD dwTimeoutMs) const;

    CScopedHandle m_hThread;
    CScopedHandle m_hStopEvent;
    std::atomic<DWORD> m_dwThreadId{0};
    std::atomic<BOOL> m_bRunning{FALSE};
};
