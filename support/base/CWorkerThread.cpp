#include "CWorkerThread.h"

CWorkerThread::CWorkerThread() : m_hStopEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

BOOL CWorkerThread::Start(ThreadMain pfnMain, void* pContext) {
    if (!m_hStopEvent.IsValid()) return FALSE;
    ResetEvent(m_hStopEvent.Get());
    m_pfnMain = pfnMain;
    m_pContext = pContext;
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
    WaitForThread();
    m_hThread.Close();
    m_dwThreadId = 0;
}

void CWorkerThread::WaitForThread() const {
    HANDLE hThread = m_hThread.Get();
    DWORD dwWait;
    while ((dwWait = MsgWaitForMultipleObjects(1, &hThread, FALSE, INFINITE, QS_SENDMESSAGE)) == WAIT_OBJECT_0 + 1) {
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    if (dwWait != WAIT_OBJECT_0) WaitForSingleObject(hThread, INFINITE);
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
