/*
 * Runs one callback on a thread of its own and ends it by cooperation. Stop clears the flag and
 * signals the event, which wakes Pause early. The callback itself has to return once Pause or
 * IsRunning yields FALSE, because Join waits without a limit.
 */
#include "CWorkerThread.h"

BOOL CWorkerThread::Start(ThreadMain pfnMain, void* pContext) {
    if (!m_hStopEvent.IsValid()) m_hStopEvent.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!m_hStopEvent.IsValid()) return FALSE;
    // The event is manual-reset and stays signalled after an earlier Stop; without this, Pause
    // would return at once in the new run.
    ResetEvent(m_hStopEvent.Get());
    m_pfnMain = pfnMain;
    m_pContext = pContext;
    // Set before the thread exists, so the callback cannot find the flag still clear on its first
    // check.
    m_bRunning = TRUE;
    // Created suspended, so that the thread id is known before the thread runs.
    DWORD dwThreadId = 0;
    m_hThread.Reset(CreateThread(nullptr, 0, ThreadProc, this, CREATE_SUSPENDED, &dwThreadId));
    m_dwThreadId = dwThreadId;
    if (!m_hThread.IsValid()) {
        m_bRunning = FALSE;
        return FALSE;
    }
    ResumeThread(m_hThread.Get());
    return TRUE;
}

void CWorkerThread::Stop(BOOL bWait) {
    m_bRunning = FALSE;
    if (m_hStopEvent.IsValid()) SetEvent(m_hStopEvent.Get());
    if (bWait) Join();
}

void CWorkerThread::Join() {
    if (!m_hThread.IsValid() || IsCurrentThread()) return;
    WaitForSingleObject(m_hThread.Get(), INFINITE);
    m_hThread.Close();
    m_dwThreadId = 0;
}

BOOL CWorkerThread::Pause(DWORD dwMilliseconds) const {
    if (m_hStopEvent.IsValid())
        WaitForSingleObject(m_hStopEvent.Get(), dwMilliseconds);
    else
        Sleep(dwMilliseconds);
    return IsRunning();
}

DWORD WINAPI CWorkerThread::ThreadProc(LPVOID lpParameter) {
    const CWorkerThread* self = static_cast<const CWorkerThread*>(lpParameter);
    self->m_pfnMain(self->m_pContext);
    return 0;
}
