// The one way the system starts a thread: the thread handle, the running flag that the owner
// clears to stop it, and a stop event that cuts the thread's pauses short so that a stop does
// not wait out a whole period.
//
// Each start makes a run record of its own (the flag, the event, the thread's handle), shared by
// the thread and this object: a stop that waits holds the record it stops, so a second stop,
// nested in the first one's wait (a sent message that stops again) or on another thread, never
// takes the handle from under it, and a start never reuses what a stop still reads. Calls may
// come from several threads; a start while this object's thread still runs is refused, so one
// object never has two threads.
//
// Limits: the worker must return soon after its running flag clears (check Pause's result), and
// must not wait for what its stopper holds (a lock, the loader lock in DllMain): Stop(TRUE) and
// the destructor wait without a limit, so such a worker hangs its owner's end. A worker that may
// sit in a call nobody can break off is started with StartOwning and stopped with a bound.
//
// A class that runs a worker takes the lengths of its worker's pauses as a constructor
// argument (a struct of its own whose defaults are the documented values), so that tests can
// pass short ones instead of waiting out real seconds.
#pragma once
#include <windows.h>
#include <atomic>
#include <memory>

#include "CModuleOwner.h"
#include "Owners.h"

class CWorkerThread {
public:
    // A run's stop as its thread reads it: the running flag and the event that wakes its pauses.
    class StopToken {
    public:
        BOOL IsRunning() const { return m_bRunning.load(); }
        // Sleeps up to dwMilliseconds or until a stop; returns the running flag.
        BOOL Pause(DWORD dwMilliseconds) const;

    private:
        friend class CWorkerThread;
        void Stop();
        std::atomic<BOOL> m_bRunning{FALSE};
        CScopedHandle m_hStopEvent{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    };

    using ThreadMain = void (*)(void* pContext);
    // A worker that owns everything it uses (pContext) and reads its stop only from its token,
    // so that it can run on after its owner has stopped waiting for it.
    using OwningMain = void (*)(const std::shared_ptr<void>& pContext, const StopToken& stop);

    CWorkerThread();
    ~CWorkerThread() { Stop(TRUE); }
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // FALSE when the stop event could not be made: no thread can be started then.
    BOOL IsReady() const;
    // Starts pfnMain(pContext) on a new thread and sets the running flag; FALSE when the
    // thread could not be created or this object's thread still runs (the flag stays as it was).
    BOOL Start(ThreadMain pfnMain, void* pContext);
    // Start for an OwningMain: the thread also holds a reference to the module whose code it
    // runs and gives it back as its very last step (FreeLibraryAndExitThread), so that a host
    // may free the library while the thread finishes.
    BOOL StartOwning(OwningMain pfnMain, std::shared_ptr<void> pContext);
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
    // the thread has ended. The wait handles sent messages as Stop's does. TRUE once the thread
    // has ended (also when a nested or parallel stop ended it first). With a bound (dwBoundMs
    // not INFINITE) the wait ends there: a thread that still runs is let go to end by itself
    // (only an OwningMain may be), and the result is FALSE.
    BOOL StopInterrupting(Interrupt pfnInterrupt, void* pContext, DWORD dwGraceMs, DWORD dwRepeatMs,
                          DWORD dwBoundMs = INFINITE);
    // Waits, without a limit, for a thread that ends by itself (its running flag stays as it
    // is) and closes its handle; never from the thread itself.
    void Join();
    // The same with a limit: TRUE (and the handle closed) when the thread has ended.
    BOOL Join(DWORD dwTimeoutMs);
    // Lets a thread that owns everything it uses run on without this object: nobody waits for
    // it, its handle is closed.
    void Detach();
    BOOL IsRunning() const { return CurrentRun()->IsRunning(); }
    // TRUE from a successful Start until the thread is joined.
    BOOL HasThread() const;
    // The thread's handle, still owned here (null without a thread): for waits and queries
    // that need the handle itself, such as the thread's CPU times.
    HANDLE Handle() const;
    // Sleeps up to dwMilliseconds or until a stop; returns the running flag.
    BOOL Pause(DWORD dwMilliseconds) const { return CurrentRun()->Pause(dwMilliseconds); }
    // TRUE on the worker thread itself.
    BOOL IsCurrentThread() const;

private:
    // One start: its stop, and its thread once created (both fixed from then on).
    struct Run : StopToken {
        CScopedHandle hThread;
        DWORD dwThreadId = 0;
    };
    // What the new thread runs, owned by the thread: a detached thread reads nothing of this object.
    struct StartRecord {
        ThreadMain pfnMain = nullptr;
        void* pContext = nullptr;
        OwningMain pfnOwningMain = nullptr;
        std::shared_ptr<void> pOwnedContext;
        std::shared_ptr<const StopToken> pStop;
        CModuleOwner module;  // the reference an owning thread gives back last
    };
    BOOL StartRun(std::unique_ptr<StartRecord> record);
    static DWORD WINAPI ThreadProc(LPVOID lpParameter);
    std::shared_ptr<Run> CurrentRun() const;
    // The run whose thread this object still holds (null after a join or a detach).
    std::shared_ptr<Run> HeldRun() const;
    // Stops the last start's run; gives the run whose thread is still held (that run or null).
    std::shared_ptr<Run> StopRun();
    // Waits without a limit for the run's thread (never from that thread) and lets go of it.
    void JoinRun(const std::shared_ptr<Run>& run);
    // Lets go of the run's thread, unless another stop or a start has moved on meanwhile.
    void Release(const std::shared_ptr<Run>& run);
    // TRUE when the thread ended within dwTimeoutMs (INFINITE: no limit).
    static BOOL WaitForThread(HANDLE hThread, DWORD dwTimeoutMs);

    mutable SRWLOCK m_lock = SRWLOCK_INIT;
    std::shared_ptr<Run> m_pRun;     // the last start's (flags only before the first)
    std::shared_ptr<Run> m_pThread;  // the run whose thread is not yet joined or let go
};
