/*
 * Starts worker threads for an owner and ends them. StartRun builds a fresh run, stores it as both
 * m_pRun and m_pThread, and only then resumes the thread, which enters through ThreadProc. The
 * stops signal m_pRun, then wait on the run held in m_pThread, and a finished wait drops it
 * through Release. The lock guards those two pointers and is not held during a blocking wait, so a
 * nested or parallel stop can get in.
 */
#include "CWorkerThread.h"

#include <algorithm>

#include "SrwLockScope.h"

// The start of the module that holds this code: an owning thread keeps that module loaded.
extern "C" IMAGE_DOS_HEADER __ImageBase;

void CWorkerThread::StopToken::Stop() {
    // The flag is cleared before the event is set, so a worker woken from Pause already reads
    // FALSE and does not take another turn.
    m_bRunning = FALSE;
    if (m_hStopEvent.IsValid()) SetEvent(m_hStopEvent.Get());
}

BOOL CWorkerThread::StopToken::Pause(DWORD dwMilliseconds) const {
    if (m_hStopEvent.IsValid())
        WaitForSingleObject(m_hStopEvent.Get(), dwMilliseconds);
    else
        Sleep(dwMilliseconds);
    return IsRunning();
}

CWorkerThread::CWorkerThread() : m_pRun(std::make_shared<Run>()) {}

BOOL CWorkerThread::IsReady() const { return CurrentRun()->m_hStopEvent.IsValid(); }

BOOL CWorkerThread::Start(ThreadMain pfnMain, void* pContext) {
    auto record = std::make_unique<StartRecord>();
    record->pfnMain = pfnMain;
    record->pContext = pContext;
    return StartRun(std::move(record));
}

BOOL CWorkerThread::StartOwning(OwningMain pfnMain, std::shared_ptr<void> pContext) {
    auto record = std::make_unique<StartRecord>();
    record->pfnOwningMain = pfnMain;
    record->pOwnedContext = std::move(pContext);
    HMODULE hModule = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&__ImageBase), &hModule))
        return FALSE;
    record->module = CModuleOwner(hModule);
    return StartRun(std::move(record));
}

BOOL CWorkerThread::StartRun(std::unique_ptr<StartRecord> record) {
    CSrwLockScope lock(m_lock);
    // A zero wait only asks whether the thread still runs; one that has ended without being joined
    // does not refuse the start and is replaced below.
    if (m_pThread && WaitForSingleObject(m_pThread->hThread.Get(), 0) == WAIT_TIMEOUT) return FALSE;
    auto run = std::make_shared<Run>();
    if (!run->m_hStopEvent.IsValid()) return FALSE;
    run->m_bRunning = TRUE;
    record->pStop = run;
    // Created suspended, so that the thread id is known before the thread runs.
    run->hThread.Reset(CreateThread(nullptr, 0, ThreadProc, record.get(), CREATE_SUSPENDED, &run->dwThreadId));
    if (!run->hThread.IsValid()) return FALSE;
    // ThreadProc frees the record from here on. The failure returns above leave that to the
    // unique_ptr, and leave m_pRun with its former flag.
    record.release();  // the thread owns it now
    m_pRun = run;
    m_pThread = run;
    ResumeThread(run->hThread.Get());
    return TRUE;
}

void CWorkerThread::Stop(BOOL bWait) {
    const std::shared_ptr<Run> run = StopRun();
    if (bWait) JoinRun(run);
}

BOOL CWorkerThread::StopInterrupting(Interrupt pfnInterrupt, void* pContext, DWORD dwGraceMs, DWORD dwRepeatMs,
                                     DWORD dwBoundMs) {
    const std::shared_ptr<Run> run = StopRun();
    if (!run) return TRUE;
    if (run->dwThreadId == GetCurrentThreadId()) return FALSE;
    // Every round waits: the run keeps the handle open whatever another stop does meanwhile.
    const ULONGLONG ullStart = GetTickCount64();
    // With a grace of 500, a repeat of 200 and a bound of 1000 ms, the interrupt runs at about
    // 500, 700 and 900; the last wait is cut to 100, and the next check gives up.
    for (DWORD dwWaitMs = std::min(dwGraceMs, dwBoundMs); !WaitForThread(run->hThread.Get(), dwWaitMs);) {
        const ULONGLONG ullSpent = GetTickCount64() - ullStart;
        if (dwBoundMs != INFINITE && ullSpent >= dwBoundMs) {
            Release(run);
            return FALSE;
        }
        pfnInterrupt(run->hThread.Get(), pContext);
        dwWaitMs = std::max<DWORD>(dwRepeatMs, 1);
        if (dwBoundMs != INFINITE) dwWaitMs = std::min(dwWaitMs, static_cast<DWORD>(dwBoundMs - ullSpent));
    }
    Release(run);
    return TRUE;
}

void CWorkerThread::Join() { JoinRun(HeldRun()); }

void CWorkerThread::JoinRun(const std::shared_ptr<Run>& run) {
    // On the worker itself the run stays held, so that another thread can still join it later.
    if (!run || run->dwThreadId == GetCurrentThreadId()) return;
    WaitForThread(run->hThread.Get(), INFINITE);
    Release(run);
}

BOOL CWorkerThread::Join(DWORD dwTimeoutMs) {
    const std::shared_ptr<Run> run = HeldRun();
    if (!run) return TRUE;
    if (run->dwThreadId == GetCurrentThreadId() ||
        WaitForSingleObject(run->hThread.Get(), dwTimeoutMs) != WAIT_OBJECT_0)
        return FALSE;
    Release(run);
    return TRUE;
}

void CWorkerThread::Detach() {
    CSrwLockScope lock(m_lock);
    // m_pRun stays, so a later Stop still clears the detached thread's flag; the thread's own
    // record keeps that run alive.
    m_pThread.reset();
}

BOOL CWorkerThread::HasThread() const { return HeldRun() != nullptr; }

HANDLE CWorkerThread::Handle() const {
    const std::shared_ptr<Run> run = HeldRun();
    return run ? run->hThread.Get() : nullptr;
}

BOOL CWorkerThread::IsCurrentThread() const {
    const std::shared_ptr<Run> run = HeldRun();
    return run && run->dwThreadId == GetCurrentThreadId();
}

std::shared_ptr<CWorkerThread::Run> CWorkerThread::CurrentRun() const {
    CSrwLockScope lock(m_lock);
    return m_pRun;
}

std::shared_ptr<CWorkerThread::Run> CWorkerThread::StopRun() {
    CSrwLockScope lock(m_lock);
    m_pRun->Stop();
    return m_pThread;
}

std::shared_ptr<CWorkerThread::Run> CWorkerThread::HeldRun() const {
    CSrwLockScope lock(m_lock);
    return m_pThread;
}

void CWorkerThread::Release(const std::shared_ptr<Run>& run) {
    CSrwLockScope lock(m_lock);
    // During the wait another stop may have let go and a new start moved in; resetting without
    // this check would drop the new thread.
    if (m_pThread == run) m_pThread.reset();
}

BOOL CWorkerThread::WaitForThread(HANDLE hThread, DWORD dwTimeoutMs) {
    const ULONGLONG ullStart = GetTickCount64();
    for (;;) {
        // Each sent message ends one wait, so the time left is worked out anew: a limit of 1000 ms
        // interrupted after 300 goes on with 700.
        DWORD dwLeftMs = dwTimeoutMs;
        if (dwTimeoutMs != INFINITE) {
            const ULONGLONG ullSpent = GetTickCount64() - ullStart;
            dwLeftMs = ullSpent < dwTimeoutMs ? static_cast<DWORD>(dwTimeoutMs - ullSpent) : 0;
        }
        // MWMO_INPUTAVAILABLE: a send already waiting wakes the wait too, even when the thread
        // has looked at its queue since (GetQueueStatus, PeekMessage) and so marked it as seen.
        const DWORD dwWait = MsgWaitForMultipleObjectsEx(1, &hThread, dwLeftMs, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
        if (dwWait == WAIT_OBJECT_0) return TRUE;
        if (dwWait == WAIT_TIMEOUT) return FALSE;
        if (dwWait != WAIT_OBJECT_0 + 1) return WaitForSingleObject(hThread, dwLeftMs) == WAIT_OBJECT_0;
        MSG msg;
        // The peek is what delivers the waiting sent messages; posted ones stay in the queue for
        // the caller's own message loop.
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

DWORD WINAPI CWorkerThread::ThreadProc(LPVOID lpParameter) {
    std::unique_ptr<StartRecord> record(static_cast<StartRecord*>(lpParameter));
    if (record->pfnOwningMain)
        record->pfnOwningMain(record->pOwnedContext, *record->pStop);
    else
        record->pfnMain(record->pContext);
    // What the thread owned goes first; the module's code is left last.
    CModuleOwner module = std::move(record->module);
    // The context must be destroyed while the module's code is still loaded, and explicitly here,
    // because FreeAndExitThread does not return to run this function's destructors.
    record.reset();
    if (module.IsLoaded()) module.FreeAndExitThread(0);
    return 0;
}
