/*
 * Creates or opens the mutex, then waits; closing the handle after a failed wait keeps the
 * destructor from releasing it.
 */
#include "CSessionMutexHold.h"

#include "DebugLog.h"

CSessionMutexHold::CSessionMutexHold(LPCWSTR lpszName, DWORD dwWaitMs, LPCWSTR lpszNotHadLog)
    : m_held(CreateMutexW(nullptr, FALSE, lpszName)) {
    const DWORD dwWait = m_held ? WaitForSingleObject(m_held.Get(), dwWaitMs) : WAIT_FAILED;
    if (dwWait == WAIT_OBJECT_0 || dwWait == WAIT_ABANDONED) return;
    m_held.Close();
    WriteDebugLog(lpszNotHadLog);
}
