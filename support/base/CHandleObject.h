// Kernel-handle objects of the install-data reader: a handle to wait on, closed on destruction
// by its owner (CScopedHandle), an unnamed mutex, and a scope lock on it.
#pragma once
#include <windows.h>

#include "CRootObject.h"
#include "Owners.h"

class CHandleObject : public CRootObject {
public:
    explicit CHandleObject(HANDLE hHandle = nullptr) : m_handle(hHandle) {}
    CHandleObject(const CHandleObject&) = delete;
    CHandleObject& operator=(const CHandleObject&) = delete;

    // TRUE when the wait gives WAIT_OBJECT_0.
    virtual BOOL Lock(DWORD dwMilliseconds);
    virtual BOOL IsLockable() { return TRUE; }
    virtual void Unlock() {}
    HANDLE GetHandle() const { return m_handle.Get(); }

private:
    CScopedHandle m_handle;
};

class CMutexObject : public CHandleObject {
public:
    CMutexObject() : CHandleObject(CreateMutexW(nullptr, FALSE, nullptr)) {}
    void Unlock() override;
};

// Locks the mutex object with an infinite wait; unlocks at the end when the lock succeeded.
class CMutexLock {
public:
    explicit CMutexLock(CHandleObject& object) : m_object(object), m_bLocked(object.Lock(INFINITE)) {}
    ~CMutexLock() {
        if (m_bLocked) m_object.Unlock();
    }
    CMutexLock(const CMutexLock&) = delete;
    CMutexLock& operator=(const CMutexLock&) = delete;

private:
    CHandleObject& m_object;
    BOOL m_bLocked;
};
