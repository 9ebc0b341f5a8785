/*
 * Ties a library's lifetime to its owner and fills tables of procedure pointers from it. A table
 * ends up either fully bound or fully null.
 */
#include "CModuleOwner.h"

#include <utility>

#include "ModuleFlags.h"

CModuleOwner::CModuleOwner(LPCWSTR lpszPath) : m_module(LoadLibrarySafely(lpszPath)) {}

CModuleOwner& CModuleOwner::operator=(CModuleOwner&& other) noexcept {
    if (this != &other) {
        Free();
        m_module = std::move(other.m_module);
    }
    return *this;
}

void CModuleOwner::Free() {
    if (IsProcessTerminating()) {
        // Giving up the handle also keeps the member's own destructor from freeing it.
        m_module.Detach();
    } else {
        m_module.Close();
    }
}

void CModuleOwner::FreeAndExitThread(DWORD dwExitCode) {
    // Detached first because neither exit call returns, so no destructor would run afterwards.
    const HMODULE hModule = m_module.Detach();
    if (hModule) FreeLibraryAndExitThread(hModule, dwExitCode);
    ExitThread(dwExitCode);
}

BOOL CProcBinding::Bind(HMODULE hModule) const {
    FARPROC pProc = hModule ? GetProcAddress(hModule, m_lpszName) : nullptr;
    m_pfnSet(m_pSlot, pProc);
    return pProc != nullptr;
}

BOOL BindProcTable(HMODULE hModule, std::initializer_list<CProcBinding> table) {
    for (const CProcBinding& entry : table) {
        if (!entry.Bind(hModule)) {
            // Slots bound before the missing one are cleared too.
            ClearProcTable(table);
            return FALSE;
        }
    }
    return TRUE;
}

void ClearProcTable(std::initializer_list<CProcBinding> table) {
    for (const CProcBinding& entry : table) entry.Clear();
}
