#include "CModuleOwner.h"

#include "ModuleFlags.h"

CModuleOwner::CModuleOwner(LPCWSTR lpszPath) : m_hModule(LoadLibrarySafely(lpszPath)) {}

CModuleOwner& CModuleOwner::operator=(CModuleOwner&& other) noexcept {
    if (this != &other) {
        Free();
        m_hModule = std::exchange(other.m_hModule, nullptr);
    }
    return *this;
}

void CModuleOwner::Free() {
    HMODULE hModule = std::exchange(m_hModule, nullptr);
    if (hModule && !IsProcessTerminating()) FreeLibrary(hModule);
}

BOOL CProcBinding::Bind(HMODULE hModule) const {
    FARPROC pProc = hModule ? GetProcAddress(hModule, m_lpszName) : nullptr;
    m_pfnSet(m_pSlot, pProc);
    return pProc != nullptr;
}

BOOL BindProcTable(HMODULE hModule, std::initializer_list<CProcBinding> table) {
    for (const CProcBinding& entry : table) {
        if (!entry.Bind(hModule)) {
            ClearProcTable(table);
            return FALSE;
        }
    }
    return TRUE;
}

void ClearProcTable(std::initializer_list<CProcBinding> table) {
    for (const CProcBinding& entry : table) entry.Clear();
}
