/*
 * Runs a thread that calls an emergency procedure when a whole period passes without a kick. Watch
 * notes the kick counter, waits in WaitPeriod and compares. Kicks and Shutdown set the same event
 * to cut a wait short, and m_iRunning tells the two apart. The flags and counters the threads
 * share are atomic, and the event is closed only after the join.
 */
#include "CWatchDog.h"

#include "CDetail.h"
#include "CTraceLog.h"
#include "StatusWindowDefs.h"
#include "StatusWindowState.h"

void EmergencyProc() {
    CTraceLog log(L"EmergencyProc");
    if (CDetail* pDetail = StatusWindowState().CurrentDetail) {
        log.Print(L"CDetail::Emergency\n");
        // Posted rather than sent, so the watch thread does not wait for the window's thread to
        // handle it.
        PostMessageW(pDetail->GetSafeHwnd(), WM_USERUPDATESTATUS, CALL_REASON_WATCHDOG, 0);
    }
}

// Zero is raised to 1 because WaitPeriod divides by this value.
CWatchDog::CWatchDog(DWORD dwSecondMs) : m_dwSecondMs(dwSecondMs ? dwSecondMs : 1) {}

CWatchDog::~CWatchDog() { Shutdown(); }

void CWatchDog::SetPeriodSecond(int iSeconds) { m_iPeriod = iSeconds < 1 ? 1 : iSeconds; }

void CWatchDog::Wakeup(LPCWSTR lpszName, EmergencyFunc pfnEmergency) {
    CTraceLog log(L"CWatchDog::Wakeup");
    if (m_thread.HasThread()) return;
    m_iRunning = 0;
    m_pfnEmergency = pfnEmergency;
    log.Print(L"Watched = %s\n", lpszName ? lpszName : L"");
    // A manual-reset event stays set until WaitPeriod resets it. If it cannot be created,
    // WaitPeriod sleeps in slices instead.
    m_hEvent.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // Set before the start, as a new thread that found 0 would stop at once; taken back when the
    // start fails.
    m_iRunning = 1;
    if (!m_thread.Start(WatchDogMain, this)) m_iRunning = 0;
}

void CWatchDog::IncrementCounter() {
    // The count rises first, so a wait that times out between these two lines still finds it
    // changed.
    ++m_iKickCounter;
    if (m_hEvent.IsValid()) SetEvent(m_hEvent.Get());
}

void CWatchDog::ResetCounter() {
    m_iKickCounter = 0;
    if (m_hEvent.IsValid()) SetEvent(m_hEvent.Get());
}

void CWatchDog::Shutdown() {
    CTraceLog log(L"CWatchDog::Shutdown");
    if (m_thread.HasThread()) {
        log.Print(L"CWatchDog::Shutdown : thread is enable\n");
        // Cleared before the event is set; a thread woken with the flag still up would begin
        // another period.
        m_iRunning = 0;
        if (m_hEvent.IsValid()) SetEvent(m_hEvent.Get());
        log.Print(L"CWatchDog::Shutdown : wait thread before\n");
        // The thread may still be waiting on the event, so it must have ended before the handle is
        // closed.
        m_thread.Join();
        log.Print(L"CWatchDog::Shutdown : wait thread after\n");
        m_hEvent.Close();
        log.Print(L"CWatchDog::Shutdown : thread is disable\n");
    }
    m_iRunning = 0;
    m_hEvent.Reset();
    m_iKickCounter = 0;
    m_pfnEmergency = nullptr;
    m_iSleepCounter = 0;
    m_iPeriod = kDefaultPeriod;
}

void CWatchDog::WatchDogMain(void* pParam) { static_cast<CWatchDog*>(pParam)->Watch(); }

CWatchDog::PeriodEnd CWatchDog::WaitPeriod() {
    CTraceLog log;
    const int iPeriod = m_iPeriod.load();
    if (m_hEvent.IsValid()) {
        log.Print(L"CWatchDog::WatchDogMain : wait event before\n");
        ResetEvent(m_hEvent.Get());
        // A shutdown that set the event before the reset is seen here.
        DWORD dwWait = WAIT_FAILED;
        // The default period of 180 at 1000 ms a second waits up to 180000 ms.
        if (m_iRunning.load()) dwWait = WaitForSingleObject(m_hEvent.Get(), static_cast<DWORD>(iPeriod) * m_dwSecondMs);
        log.Print(L"CWatchDog::WatchDogMain : wait event after\n");
        if (!m_iRunning.load()) return PeriodEnd::Stopped;
        return dwWait == WAIT_OBJECT_0 ? PeriodEnd::Woken : PeriodEnd::Passed;
    }
    log.Print(L"CWatchDog::WatchDogMain : wait sleep before\n");
    DWORD dwStart = GetTickCount();
    m_iSleepCounter = 0;
    // Without an event, a stop is noticed only between two sleeps, and a kick shows only in the
    // counter that Watch compares.
    while (iPeriod > 0) {
        if (!m_iRunning.load()) {
            log.Print(L"CWatchDog::WatchDogMain : break of sleep\n");
            break;
        }
        const DWORD dwNow = GetTickCount();
        // GetTickCount wraps to 0 after about 49.7 days. The measurement then starts again, while
        // m_iSleepCounter still limits the loop to iPeriod sleeps.
        if (dwNow < dwStart) {
            dwStart = dwNow;
        } else if ((dwNow - dwStart) / m_dwSecondMs >= static_cast<DWORD>(iPeriod)) {
            break;
        }
        Sleep(m_dwSecondMs);
        if (++m_iSleepCounter >= iPeriod) break;
    }
    log.Print(L"CWatchDog::WatchDogMain : wait sleep after\n");
    return m_iRunning.load() ? PeriodEnd::Passed : PeriodEnd::Stopped;
}

void CWatchDog::Watch() {
    CTraceLog log;
    for (;;) {
        // Taken before the wait, so that a kick during the period makes the counts differ.
        const int iSnapshot = m_iKickCounter.load();
        const PeriodEnd end = WaitPeriod();
        if (end == PeriodEnd::Stopped) break;
        // Only a whole period without a wake calls for help. A kick counts up before it sets the
        // event, so a kick that came between the last wake and the snapshot wakes this wait with
        // its count already in the snapshot: that wake is a kick too, not a silent period.
        EmergencyFunc pfn = m_pfnEmergency.load();
        if (end == PeriodEnd::Passed && m_iKickCounter.load() == iSnapshot && pfn) {
            log.Print(L"CWatchDog::WatchDogMain : call emergency proc\n");
            pfn();
        }
    }
    log.Print(L"CWatchDog::WatchDogMain : end of watch\n");
    log.Print(L"CWatchDog::WatchDogMain : exit\n");
}
