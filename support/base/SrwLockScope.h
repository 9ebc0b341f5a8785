// Holds a slim reader/writer lock exclusively for a scope.
#pragma once
#include <windows.h>

class CSrwLockScope {
public:
    explicit CSrwLockScope(SRWLOCK& lock) : m_lock(lock) { AcquireSRWLockExclusive(&m_lock); }
    ~CSrwLockScope() { ReleaseSRWLockExclusive(&m_lock); }
    CSrwLockScope(const CSrwLockScope&) = delete;
    CSrwLockScope& operator=(const CSrwLockScope&) = delete;

private:
    SRWLOCK& m_lock;
};
