// Owns a kernel handle (file, process, thread, event, mutex, mapping) and closes it once.
// Both null and INVALID_HANDLE_VALUE count as no handle.
#pragma once
#include <windows.h>

class CScopedHandle {
public:
    CScopedHandle() = default;
    explicit CScopedHandle(HANDLE h) : m_h(h) {}
    ~CScopedHandle() { Close(); }
    CScopedHandle(const CScopedHandle&) = delete;
    CScopedHandle& operator=(const CScopedHandle&) = delete;
    CScopedHandle(CScopedHandle&& other) noexcept : m_h(other.Detach()) {}
    CScopedHandle& operator=(CScopedHandle&& other) noexcept {
        if (this != &other) Reset(other.Detach());
        return *this;
    }

    HANDLE Get() const { return m_h; }
    bool IsValid() const { return m_h && m_h != INVALID_HANDLE_VALUE; }
    HANDLE Detach() {
        HANDLE h = m_h;
        m_h = nullptr;
        return h;
    }
    void Reset(HANDLE h = nullptr) {
        Close();
        m_h = h;
    }
    // FALSE when CloseHandle fails; the handle is given up either way.
    BOOL Close() {
        BOOL bOk = TRUE;
        if (IsValid()) bOk = CloseHandle(m_h);
        m_h = nullptr;
        return bOk;
    }

private:
    HANDLE m_h = nullptr;
};
