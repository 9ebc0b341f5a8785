// One count of a semaphore, taken for a scope and given back at its end. A count taken on one
// thread and given back on another is handed over: Detach() on the taking side, Adopt() on the
// giving side.
#pragma once
#include <windows.h>

#include <utility>

class CSemaphoreHold {
public:
    // Waits up to dwMilliseconds for a count.
    CSemaphoreHold(HANDLE hSemaphore, DWORD dwMilliseconds)
        : m_hSemaphore(hSemaphore && WaitForSingleObject(hSemaphore, dwMilliseconds) == WAIT_OBJECT_0 ? hSemaphore
                                                                                                      : nullptr) {}
    ~CSemaphoreHold() {
        if (m_hSemaphore) ReleaseSemaphore(m_hSemaphore, 1, nullptr);
    }
    CSemaphoreHold(const CSemaphoreHold&) = delete;
    CSemaphoreHold& operator=(const CSemaphoreHold&) = delete;
    CSemaphoreHold(CSemaphoreHold&& other) noexcept : m_hSemaphore(std::exchange(other.m_hSemaphore, nullptr)) {}

    // A count that another scope took and handed over.
    static CSemaphoreHold Adopt(HANDLE hSemaphore) { return CSemaphoreHold(hSemaphore); }

    bool IsHeld() const { return m_hSemaphore != nullptr; }
    // Hands the count over: it is no longer given back here.
    void Detach() { m_hSemaphore = nullptr; }

private:
    explicit CSemaphoreHold(HANDLE hSemaphore) : m_hSemaphore(hSemaphore) {}

    HANDLE m_hSemaphore;
};
