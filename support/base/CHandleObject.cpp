#include "CHandleObject.h"

CHandleObject::~CHandleObject() {
    if (m_hHandle) CloseHandle(m_hHandle);
}

BOOL CHandleObject::Lock(DWORD dwMilliseconds) {
    return m_hHandle && WaitForSingleObject(m_hHandle, dwMilliseconds) == WAIT_OBJECT_0;
}

void CMutexObject::Unlock() {
    if (m_hHandle) ReleaseMutex(m_hHandle);
}
