/*
 * Loads the driver's registry library and binds its exports by ordinal into two tables. Procs1 has
 * to load first: it finds the path through CDriverPathCache and puts the module into the
 * CDriverRegistryModule that both share, while Procs2 only binds to what is already there.
 * Unloading goes the other way round, so that neither table is left pointing into a freed library.
 */
#include "CDriverRegistryDll.h"

#include "CDriverPathCache.h"
#include "CTraceLog.h"
#include "SystemHelpers.h"

BOOL CDriverRegistryTable1::Bind(HMODULE hModule) {
    return BindProcTable(hModule, {{2, m_aOther[0]},
                                   {4, m_pfnOpenKey},
                                   {6, m_aOther[1]},
                                   {9, m_aOther[2]},
                                   {11, m_pfnQueryValue},
                                   {13, m_aOther[3]},
                                   {15, m_aOther[4]},
                                   {17, m_aOther[5]},
                                   {19, m_aOther[6]}});
}

// Assigning a fresh table nulls every pointer, so OpenKey and QueryValue return null until the
// next Bind.
void CDriverRegistryTable1::Clear() { *this = CDriverRegistryTable1(); }

BOOL CDriverRegistryTable2::Bind(HMODULE hModule) {
    return BindProcTable(hModule, {{1, m_aOther[0]},
                                   {3, m_aOther[1]},
                                   {5, m_aOther[2]},
                                   {8, m_aOther[3]},
                                   {10, m_aOther[4]},
                                   {12, m_aOther[5]},
                                   {14, m_aOther[6]},
                                   {16, m_aOther[7]},
                                   {18, m_aOther[8]},
                                   {7, m_pfnCloseKey},
                                   {20, m_aOther[9]}});
}

void CDriverRegistryTable2::Clear() { *this = CDriverRegistryTable2(); }

BOOL CDriverRegistryModule::FileExists(LPCWSTR lpszPath) { return IsFileExist(lpszPath); }

BOOL CDriverRegistryModule::Load(LPCWSTR lpszPath) {
    // A full path must name an existing file; a bare name is searched for by the loader in
    // the application and system folders only, never in the current folder.
    if (!IsBareFileName(lpszPath) && !(IsFullPath(lpszPath) && FileExists(lpszPath))) return FALSE;
    // The library goes into a local owner first, so a failed load leaves the module and path
    // already held untouched.
    CModuleOwner module(lpszPath);
    if (!module.IsLoaded()) return FALSE;
    m_module = std::move(module);
    m_strPath = lpszPath;
    return TRUE;
}

void CDriverRegistryModule::Free() {
    m_strPath.Empty();
    m_module.Free();
}

BOOL CDriverRegistryProcs1::LoadAndBind(LPCWSTR lpszPath) {
    // A module already held wins and the path is not looked at, which is why Load may pass null.
    // Another printer's library is loaded only after Unload.
    if (!m_module.Handle() && !m_module.Load(lpszPath)) {
        m_table.Clear();
        return FALSE;
    }
    // A library without all nine ordinals stays loaded with an empty table.
    m_table.Bind(m_module.Handle());
    // TRUE says only that a library is loaded; a caller still has to check the table's pointers
    // for null.
    return TRUE;
}

BOOL CDriverRegistryProcs1::Load(LPCWSTR lpszName, BOOL bByDriver) {
    CTraceLog log(L"CDriverRegistryProcs1::Load");
    // Leaving early here saves the spooler query for a path that would not be used.
    if (m_module.Handle()) return LoadAndBind(nullptr);
    if (!lpszName) {
        m_table.Clear();
        return FALSE;
    }
    CDriverPathCache cache;
    CWStr path = bByDriver ? cache.GetRegistryDllPathByDriver(lpszName) : cache.GetRegistryDllPath(lpszName);
    log.Print(L"%s %s: registry library %s\n", bByDriver ? L"driver" : L"printer", lpszName,
              static_cast<LPCWSTR>(path));
    return LoadAndBind(path);
}

BOOL CDriverRegistryProcs1::LoadByPrinter(LPCWSTR lpszPrinter) { return Load(lpszPrinter, FALSE); }

BOOL CDriverRegistryProcs1::LoadByDriver(LPCWSTR lpszDriver) { return Load(lpszDriver, TRUE); }

void CDriverRegistryProcs1::Unload() {
    // The pointers go before the code they point into.
    m_table.Clear();
    m_module.Free();
}

BOOL CDriverRegistryProcs2::LoadByPrinter(LPCWSTR) {
    // Without a module the table is left as it was, not cleared.
    if (!m_module.Handle()) return FALSE;
    m_table.Bind(m_module.Handle());
    return TRUE;
}

BOOL CDriverRegistryProcs2::LoadByDriver(LPCWSTR lpszDriver) { return LoadByPrinter(lpszDriver); }

void CDriverRegistryProcs2::Unload() { m_table.Clear(); }

BOOL CDriverRegistryDll::IsSupportedOs() {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExA(&version)) return FALSE;
#pragma GCC diagnostic pop
    // Windows 2000 reports major version 5 and passes; NT 4.0 reports 4 and does not.
    return version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion > 4;
}

void CDriverRegistryDll::Unload() {
    m_procs2.Unload();
    m_procs1.Unload();
}
