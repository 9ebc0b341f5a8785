/*
 * Locks by waiting on the held handle; without one, Lock fails.
 */
#include "CHandleObject.h"

BOOL CHandleObject::Lock(DWORD dwMilliseconds) {
    return GetHandle() && WaitForSingleObject(GetHandle(), dwMilliseconds) == WAIT_OBJECT_0;
}

void CMutexObject::Unlock() {
    if (GetHandle()) ReleaseMutex(GetHandle());
}
