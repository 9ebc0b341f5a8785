// A thread that expects to be kicked at least once per period. When a whole period passes
// without a kick, it calls its emergency procedure (for the status window: EmergencyProc,
// which makes the window check the status service itself).
#pragma once
#include <windows.h>
#include <atomic>
#include "CWStr.h"
#include "CWorkerThread.h"
#include "Owners.h"

// Posts WM_USERUPDATESTATUS (1, 0) to the module's current status window, when one runs.
void EmergencyProc();

class CWatchDog {
public:
    using EmergencyFunc = void (*)();
    static constexpr int kDefaultPeriod = 180;

    // dwSecondMs: the length of one period second (1000; tests use a few milliseconds).
    explicit CWatchDog(DWORD dwSecondMs = 1000);
    virtual ~CWatchDog();
    CWatchDog(const CWatchDog&) = delete;
    CWatchDog& operator=(const CWatchDog&) = delete;

    // Seconds (at least 1) allowed between two kicks.
    void SetPeriodSecond(int iSeconds);
    int GetPeriodSecond() const { return m_iPeriod.load(); }
    // Starts watching (the name is for the trace log); nothing when a watch thread runs already.
    // The period's event is unnamed: no other process has a use for it, and one named after the
    // printer could be made and kept set by another program, cutting every period short.
    void Wakeup(LPCWSTR lpszName, EmergencyFunc pfnEmergency = EmergencyProc);
    // One kick: the counter rises and a running wait starts over.
    void IncrementCounter();
    // Kick counter = 0, and the event set when there is one (before a Wakeup).
    void ResetCounter();
    // Stops and joins the thread; every member back to its initial value.
    void Shutdown();

    BOOL IsWatching() const { return m_thread.HasThread(); }

private:
    // How a wait for one period ended: the watch is to end, the event woke it, or the period passed.
    enum class PeriodEnd { Stopped, Woken, Passed };

    static void WatchDogMain(void* pParam);
    void Watch();
    PeriodEnd WaitPeriod();

    const DWORD m_dwSecondMs;
    std::atomic<int> m_iRunning{0};
    CWorkerThread m_thread;
    CScopedHandle m_hEvent;
    std::atomic<int> m_iPeriod{kDefaultPeriod};
    std::atomic<int> m_iSleepCounter{0};
    std::atomic<int> m_iKickCounter{0};
    std::atomic<EmergencyFunc> m_pfnEmergency{nullptr};
};
