// Counts the calls a module makes to one system function: for its lifetime the module's import
// address table entry of the function points to a counter that passes every call on to the
// system's function unchanged. The statically linked code of a test program is counted through
// GetModuleHandleW(nullptr), a library's code through the library's handle. A test can also hold
// the counted calls at the counter, to stop another thread inside the call.
#pragma once
#include <windows.h>

#include "Owners.h"

namespace klvtest {

// Any function, as an import table entry holds it.
using ImportFunc = void (*)();

// Replaces the import table entry of the function (imported from the library of that name,
// compared without regard to case) and gives the function it held; null when the module does
// not import it.
ImportFunc ReplaceImport(HMODULE hModule, const char* library, const char* function, ImportFunc replacement);

// Tag: any type that tells two counters of the same signature apart; Signature: the function's
// type, decltype(::Function) (x64 has one calling convention).
template <class Tag, class Signature>
class ImportCounter;

template <class Tag, class R, class... A>
class ImportCounter<Tag, R(A...)> {
public:
    // With a thread id, only that thread's calls are counted.
    ImportCounter(HMODULE hModule, const char* library, const char* function, DWORD dwThreadId = 0)
        : m_hModule(hModule), m_library(library), m_function(function) {
        s_count = 0;
        s_dwThreadId = dwThreadId;
        s_released.Reset(CreateEventW(nullptr, TRUE, TRUE, nullptr));
        s_wait = reinterpret_cast<Wait>(
            reinterpret_cast<ImportFunc>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "WaitForSingleObject")));
        s_system =
            reinterpret_cast<System>(ReplaceImport(hModule, library, function, reinterpret_cast<ImportFunc>(&Count)));
    }
    ~ImportCounter() {
        Release();
        if (s_system) ReplaceImport(m_hModule, m_library, m_function, reinterpret_cast<ImportFunc>(s_system));
    }
    ImportCounter(const ImportCounter&) = delete;
    ImportCounter& operator=(const ImportCounter&) = delete;

    // Whether the module imports the function (else nothing is counted).
    bool Ok() const { return s_system != nullptr; }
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
    using System = R (*)(A...);
    using Wait = decltype(&::WaitForSingleObject);
    static R Count(A... args) {
        if (!s_dwThreadId || GetCurrentThreadId() == s_dwThreadId) {
            InterlockedIncrement(&s_count);
            if (s_wait) s_wait(s_released.Get(), s_dwHoldMs);
        }
        return s_system(args...);
    }

    HMODULE m_hModule;
    const char* m_library;
    const char* m_function;
    static inline System s_system = nullptr;
    static inline LONG s_count = 0;
    static inline DWORD s_dwThreadId = 0;
    static inline CScopedHandle s_released;  // set while no call is held
    static inline DWORD s_dwHoldMs = 0;
    // The hold's wait, taken from the system and not through the module's import table: the
    // function counted may be that wait itself, whose counter would then call itself without end.
    static inline Wait s_wait = nullptr;
};

}  // namespace klvtest
