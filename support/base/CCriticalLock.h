// Critical-section wrapper for data shared between a worker thread and the host's thread.
// When the section cannot be initialised (no memory), Enter and Leave do nothing.
#pragma once
#include <windows.h>

class CCriticalLock {
public:
    CCriticalLock() = default;
    CCriticalLock(const CCriticalLock&) = delete;
    CCriticalLock& operator=(const CCriticalLock&) = delete;
    virtual ~CCriticalLock();

    BOOL Initialize();
    void Enter() {
        if (m_bInitialized) EnterCriticalSection(&m_cs);
    }
    void Leave();
    void Delete();
    BOOL IsInitialized() const { return m_bInitialized; }

private:
    CRITICAL_SECTION m_cs{};
    BOOL m_bInitialized = FALSE;
};

// Holds a CCriticalLock for one scope.
class CCriticalLockScope {
public:
    explicit CCriticalLockScope(CCriticalLock& lock) : m_lock(lock) { m_lock.Enter(); }
    ~CCriticalLockScope() { m_lock.Leave(); }
    CCriticalLockScope(const CCriticalLockScope&) = delete;
    CCriticalLockScope& operator=(const CCriticalLockScope&) = delete;

private:
    CCriticalLock& m_lock;
};
