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

void CWorkerThread::StopInterrupting(Interrupt pfnInterrupt, void* pContext, DWORD dwGraceMs, DWORD dwRepeatMs) {
    Stop(FALSE);
    if (!m_hThread.IsValid() || IsCurrentThread()) return;
    for (DWORD dwWaitMs = dwGraceMs; !WaitForThread(dwWaitMs); dwWaitMs = dwRepeatMs)
        pfnInterrupt(m_hThread.Get(), pContext);
    m_hThread.Close();
    m_dwThreadId = 0;
}

void CWorkerThread::Join() {
    if (!m_hThread.IsValid() || IsCurrentThread()) return;
    WaitForThread(INFINITE);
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

BOOL CWorkerThread::WaitForThread(DWORD dwTimeoutMs) const {
    HANDLE hThread = m_hThread.Get();
    const ULONGLONG ullStart = GetTickCount64();
    for (;;) {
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
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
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
