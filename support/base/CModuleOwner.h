// Owner of a loaded outside library: loads it without the current folder (SafeLibraryLoad),
// frees it when the owner ends (COwnedHandle), and leaves it alone in a terminating process
// (freeing it under the loader lock, after its threads are gone, can hang or crash the exit).
// Move-only.
#pragma once
#include <windows.h>

#include <initializer_list>

#include "Owners.h"
#include "SafeLibraryLoad.h"

class CModuleOwner {
public:
    CModuleOwner() = default;
    // Loads the library at the path (LoadLibrarySafely); check with IsLoaded().
    explicit CModuleOwner(LPCWSTR lpszPath);
    // Takes over a module loaded elsewhere (for example as a data file).
    explicit CModuleOwner(HMODULE hModule) : m_module(hModule) {}
    ~CModuleOwner() { Free(); }
    CModuleOwner(CModuleOwner&& other) noexcept = default;
    CModuleOwner& operator=(CModuleOwner&& other) noexcept;

    BOOL IsLoaded() const { return m_module.IsValid(); }
    HMODULE Get() const { return m_module.Get(); }
    // Frees the library (not in a terminating process) and holds none.
    void Free();
    // Frees the library and ends the calling thread in one step (FreeLibraryAndExitThread): for a
    // thread that runs code of the library it holds. Without a library the thread just ends.
    [[noreturn]] void FreeAndExitThread(DWORD dwExitCode);

    // A procedure by name or by ordinal as the pointer type it is called through; null when
    // nothing is loaded or the library lacks it.
    template <typename T>
    T Proc(LPCSTR lpszName) const {
        return GetProcAs<T>(Get(), lpszName);
    }
    template <typename T>
    T Proc(WORD wOrdinal) const {
        return GetProcAs<T>(Get(), MAKEINTRESOURCEA(wOrdinal));
    }

private:
    COwnedHandle<HMODULE, FreeTraits<HMODULE, &FreeLibrary>> m_module;
};

// One entry of a named procedure table: the procedure's name (or ordinal) and the slot it is
// bound into.
class CProcBinding {
public:
    template <typename T>
    CProcBinding(LPCSTR lpszName, T& slot) : m_lpszName(lpszName), m_pSlot(&slot), m_pfnSet(&Set<T>) {}
    template <typename T>
    CProcBinding(WORD wOrdinal, T& slot) : m_lpszName(MAKEINTRESOURCEA(wOrdinal)), m_pSlot(&slot), m_pfnSet(&Set<T>) {}

    // Binds the slot; FALSE when the library lacks the procedure (the slot is then null).
    BOOL Bind(HMODULE hModule) const;
    void Clear() const { m_pfnSet(m_pSlot, nullptr); }

private:
    template <typename T>
    static void Set(void* pSlot, FARPROC pProc) {
        *static_cast<T*>(pSlot) = ProcAs<T>(pProc);
    }
    LPCSTR m_lpszName;
    void* m_pSlot;
    void (*m_pfnSet)(void*, FARPROC);
};

// Binds every procedure of a table of a loaded library:
//     BindProcTable(module.Get(), {{"LMWInitialize", m_pfnInitialize}, {"LMWUnInitialize", m_pfnUnInitialize}});
// When one is missing (or no library is given), every slot is cleared and the result is FALSE.
BOOL BindProcTable(HMODULE hModule, std::initializer_list<CProcBinding> table);
// Clears every slot of a table.
void ClearProcTable(std::initializer_list<CProcBinding> table);
