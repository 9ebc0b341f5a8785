// Counts the calls a module makes to one system function: for its lifetime the module's import
// address table entry of the function points to a counter that passes every call on to the
// system's function unchanged. The statically linked code of a test program is counted through
// GetModuleHandleW(nullptr), a library's code through the library's handle. A test can also hold
// the counted calls at the counter, to stop another thread inside the call.
#pragma once
#include <windows.h>

#include "ImportHook.h"
#include "Owners.h"

namespace klvtest {

// Tag: any type that tells two counters of the same signature apart; Signature: the function's
// type, decltype(::Function) (x64 has one calling convention).
template <class Tag, class Signature>
class ImportCounter;

template <class Tag, class R, class... A>
class ImportCounter<Tag, R(A...)> {
public:
    // With a thread id, only that thread's calls are counted.
    ImportCounter(HMODULE hModule, const char* library, const char* function, DWORD dwThreadId = 0)
        : m_hook(hModule, library, function, &Count, [dwThreadId] { SetUp(dwThreadId); }) {}
    ~ImportCounter() { Release(); }
    ImportCounter(const ImportCounter&) = delete;
    ImportCounter& operator=(const ImportCounter&) = delete;

    // Whether the module imports the function (else nothing is counted).
    bool Ok() const { return m_hook.Ok(); }
    // Calls since the counter was made or last reset, from any thread or the one given.
    LONG Calls() const { return InterlockedCompareExchange(&s_count, 0, 0); }
    void Reset() { InterlockedExchange(&s_count, 0); }
    // From now on each counted call, once counted, waits until Release (or dwLimitMs) before it
    // goes on to the system: the test sets up what the held thread must meet inside the call.
    void Hold(DWORD dwLimitMs) {
        s_dwHoldMs = dwLimitMs;
        ResetEvent(s_released.Get());
    }
    void Release() { SetEvent(s_released.Get()); }

private:
    using Hook = ImportHook<ImportCounter, R(A...)>;
    using Wait = DWORD(WINAPI*)(HANDLE, DWORD);
    // The counter waits through the system's entry itself, not through the module's import table:
    // a counter of WaitForSingleObject would otherwise call itself without end.
    static Wait SystemWait() {
        return reinterpret_cast<Wait>(
            reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "WaitForSingleObject")));
    }
    // Before the hook is in place: a call counted meanwhile meets the counter's state made.
    static void SetUp(DWORD dwThreadId) {
        s_count = 0;
        s_dwThreadId = dwThreadId;
        s_released.Reset(CreateEventW(nullptr, TRUE, TRUE, nullptr));
        s_wait = SystemWait();
    }
    static R Count(A... args) {
        if (!s_dwThreadId || GetCurrentThreadId() == s_dwThreadId) {
            InterlockedIncrement(&s_count);
            s_wait(s_released.Get(), s_dwHoldMs);
        }
        return Hook::System()(args...);
    }

    Hook m_hook;
    static inline Wait s_wait = nullptr;
    static inline LONG s_count = 0;
    static inline DWORD s_dwThreadId = 0;
    static inline CScopedHandle s_released;  // set while no call is held
    static inline DWORD s_dwHoldMs = 0;
};

}  // namespace klvtest
