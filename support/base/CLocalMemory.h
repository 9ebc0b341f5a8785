// Owner of a block the system allocated for the caller with LocalAlloc (a security descriptor, a
// SID string): freed with LocalFree when the owner ends.
#pragma once
#include <windows.h>

template <class T>
class CLocalMemory {
public:
    CLocalMemory() = default;
    ~CLocalMemory() {
        if (m_p) LocalFree(m_p);
    }
    CLocalMemory(const CLocalMemory&) = delete;
    CLocalMemory& operator=(const CLocalMemory&) = delete;

    T Get() const { return m_p; }
    // The address a system call writes a new block to; a block held before is freed first.
    T* Receive() {
        if (m_p) LocalFree(m_p);
        m_p = nullptr;
        return &m_p;
    }

private:
    T m_p = nullptr;
};
