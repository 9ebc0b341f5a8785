// A value of its own for every thread, kept in a slot of the system's thread-local storage that
// the object takes when it is built and gives back when it is destroyed.
//
// This is what the module uses instead of `thread_local`: the statically linked runtime keeps
// such variables through its thread library, which on first use gives the thread a record (an
// event and a copy of the thread handle) and itself a key lock (two semaphores); a library that
// a host loads and frees many times leaves those behind on the host's threads at every unload.
//
// Used as a variable of T (read, assigned, counted up and down, followed as a pointer). Every
// thread starts with T's zero value. T is a pointer, an integer, a bool or a handle.
//
// Limits: a module-wide object has its slot only between its construction and destruction among
// the module's static objects: no other static object's constructor or destructor may use it.
#pragma once
#include <windows.h>

#include <cstring>
#include <type_traits>

template <typename T>
class CThreadLocal {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(LPVOID), "a slot holds one pointer's bytes");

public:
    CThreadLocal() : m_dwSlot(TlsAlloc()) {}
    ~CThreadLocal() {
        if (m_dwSlot != TLS_OUT_OF_INDEXES) TlsFree(m_dwSlot);
    }
    CThreadLocal(const CThreadLocal&) = delete;
    CThreadLocal& operator=(const CThreadLocal&) = delete;

    operator T() const { return Get(); }
    CThreadLocal& operator=(T value) {
        Set(value);
        return *this;
    }
    T operator->() const requires std::is_pointer_v<T> { return Get(); }
    T operator++(int) {
        const T old = Get();
        Set(old + 1);
        return old;
    }
    T operator--() {
        Set(Get() - 1);
        return Get();
    }

private:
    // TlsGetValue clears the thread's last error: a read in between must not hide a caller's.
    T Get() const {
        const DWORD dwError = GetLastError();
        const auto uBits = reinterpret_cast<UINT_PTR>(TlsGetValue(m_dwSlot));
        SetLastError(dwError);
        T value;
        std::memcpy(&value, &uBits, sizeof value);
        return value;
    }
    void Set(T value) {
        UINT_PTR uBits = 0;
        std::memcpy(&uBits, &value, sizeof value);
        TlsSetValue(m_dwSlot, reinterpret_cast<LPVOID>(uBits));
    }

    const DWORD m_dwSlot;
};
