#include "CWorkerThread.h"

#include <memory>

CWorkerThread::CWorkerThread() : m_hStopEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

BOOL CWorkerThread::Start(ThreadMain pfnMain, void* pContext) {
    if (!m_hStopEvent.IsValid()) return FALSE;
    ResetEvent(m_hStopEvent.Get());
    auto record = std::make_unique<StartRecord>(StartRecord{pfnMain, pContext});
    m_bRunning = TRUE;
    // Created suspended, so that the thread id is known before the thread runs.
    DWORD dwThreadId = 0;
    m_hThread.Reset(CreateThread(nullptr, 0, ThreadProc, record.get(), CREATE_SUSPENDED, &dwThreadId));
    m_dwThreadId = dwThreadId;
    if (!m_hThread.IsValid()) {
        m_bRunning = FALSE;
        return FALSE;
    }
    record.release();  // the thread owns it now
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

BOOL CWorkerThread::Join(DWORD dwTimeoutMs) {
    if (!m_hThread.IsValid()) return TRUE;
    if (IsCurrentThread() || WaitForSingleObject(m_hThread.Get(), dwTimeoutMs) != WAIT_OBJECT_0) return FALSE;
    m_hThread.Close();
    m_dwThreadId = 0;
    return TRUE;
}

void CWorkerThread::Detach() {
    m_hThread.Close();
    m_dwThreadId = 0;
}

void CWorkerThread::WaitForThread() const {
    HANDLE hThread = m_hThread.Get();
    DWORD dwWait;
    // MWMO_INPUTAVAILABLE: a send already waiting wakes the wait too, even when the thread has
    // looked at its queue since (GetQueueStatus, PeekMessage) and so marked it as seen.
    while ((dwWait = MsgWaitForMultipleObjectsEx(1, &hThread, INFINITE, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE)) ==
           WAIT_OBJECT_0 + 1) {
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
    const std::unique_ptr<StartRecord> record(static_cast<StartRecord*>(lpParameter));
    record->pfnMain(record->pContext);
    return 0;
}
