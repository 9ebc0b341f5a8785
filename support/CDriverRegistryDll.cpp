/*
 * Finds the printer driver's registry library, loads it into one static handle and fills two
 * procedure tables from it by ordinal. Procs1 does the loading; Procs2 only binds to the handle
 * already there, so Procs1 has to be loaded first. The free functions at the end fetch their
 * procedure from the module-wide holder on each call and report failure when the slot is empty.
 * CDriverRegistryDll::Unload clears both tables before the library is freed, so that no slot
 * points into an unloaded library.
 */
#include "CDriverRegistryDll.h"

#include "ModuleState.h"

#include "CDriverPathCache.h"
#include "CTraceLog.h"
#include "DriverPaths.h"
#include "HeapText.h"
#include "SafeLibraryLoad.h"

namespace {

// The position in the list is the slot number: OpenKey reads slot 1, which is ordinal 4, and
// QueryValue slot 4, which is ordinal 11. Reordering the list would make them call another
// procedure.
constexpr WORD kTable1Ordinals[9] = {2, 4, 6, 9, 11, 13, 15, 17, 19};
// Ordinal 7 stands out of numeric order at position 9, where CloseKey reads it.
constexpr WORD kTable2Ordinals[11] = {1, 3, 5, 8, 10, 12, 14, 16, 18, 7, 20};

// Binds every slot by ordinal; the first missing ordinal clears them all.
template <size_t N>
BOOL BindOrdinals(HMODULE hModule, const WORD (&ordinals)[N], FARPROC (&slots)[N]) {
    for (size_t i = 0; i < N; ++i) {
        slots[i] = hModule ? GetProcAddress(hModule, MAKEINTRESOURCEA(ordinals[i])) : nullptr;
        if (!slots[i]) {
            for (FARPROC& slot : slots) slot = nullptr;
            return FALSE;
        }
    }
    return TRUE;
}

}  // namespace

HMODULE CDriverRegistryModule::s_hModule = nullptr;

BOOL CDriverRegistryTable1::Bind(HMODULE hModule) { return BindOrdinals(hModule, kTable1Ordinals, m_aProcs); }

void CDriverRegistryTable1::Clear() {
    for (FARPROC& slot : m_aProcs) slot = nullptr;
}

BOOL CDriverRegistryTable2::Bind(HMODULE hModule) { return BindOrdinals(hModule, kTable2Ordinals, m_aProcs); }

void CDriverRegistryTable2::Clear() {
    for (FARPROC& slot : m_aProcs) slot = nullptr;
}

CDriverRegistryModule::~CDriverRegistryModule() {
    HeapFreeBlock(m_pszPath);
    m_pszPath = nullptr;
    if (s_hModule) {
        if (!IsProcessTerminating()) FreeLibrary(s_hModule);
        s_hModule = nullptr;
    }
}

BOOL CDriverRegistryModule::FileExists(LPCWSTR lpszPath) { return IsFileExist(lpszPath); }

// Does not look at the present handle, so callers check Module() first; a second load would
// replace the handle without freeing it. On failure the path and the handle stay as they were.
BOOL CDriverRegistryModule::LoadModule(LPCWSTR lpszPath) {
    // A full path must name an existing file; a bare name is searched for by the loader in
    // the application and system folders only, never in the current folder.
    if (!IsBareFileName(lpszPath) && !(IsFullPath(lpszPath) && FileExists(lpszPath))) return FALSE;
    HMODULE hModule = LoadLibrarySafely(lpszPath);
    if (!hModule) return FALSE;
    HeapFreeBlock(m_pszPath);
    m_pszPath = HeapWideDup(lpszPath);
    s_hModule = hModule;
    m_bOwnsModule = TRUE;
    return TRUE;
}

void CDriverRegistryModule::FreeOwnedModule() {
    // A holder that only bound its table leaves the library alone, so unloading Procs2 does not
    // pull it from under table 1.
    if (!m_bOwnsModule) return;
    HeapFreeBlock(m_pszPath);
    m_pszPath = nullptr;
    if (s_hModule && !IsProcessTerminating()) FreeLibrary(s_hModule);
    s_hModule = nullptr;
    m_bOwnsModule = FALSE;
}

BOOL CDriverRegistryProcs1::LoadAndBind(const WCHAR* lpszPath) {
    if (!Module() && !LoadModule(lpszPath)) {
        m_table.Clear();
        return FALSE;
    }
    // A library without all nine ordinals stays loaded with an empty table.
    m_table.Bind(Module());
    return TRUE;
}

BOOL CDriverRegistryProcs1::Load(LPCWSTR lpszName, BOOL bByDriver) {
    CTraceLog log(L"CDriverRegistryProcs1::Load");
    // With a library loaded the name is not looked at, even when it is null: the first library
    // serves later printers and drivers too, until it is unloaded.
    if (Module()) return LoadAndBind(nullptr);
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
    m_table.Clear();
    FreeOwnedModule();
}

BOOL CDriverRegistryProcs2::LoadByPrinter(LPCWSTR) {
    if (!Module()) return FALSE;
    m_table.Bind(Module());
    return TRUE;
}

BOOL CDriverRegistryProcs2::LoadByDriver(LPCWSTR lpszDriver) { return LoadByPrinter(lpszDriver); }

void CDriverRegistryProcs2::Unload() {
    m_table.Clear();
    FreeOwnedModule();
}

BOOL CDriverRegistryDll::IsSupportedOs() {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExA(&version)) return FALSE;
#pragma GCC diagnostic pop
    // Version 5.0 passes, 4.0 does not.
    return version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion > 4;
}

void CDriverRegistryDll::Unload() {
    m_procs2.Unload();
    m_procs1.Unload();
}

LONG DriverRegOpenKey(LPCWSTR lpszSubKey, REGSAM samDesired, PHKEY phKey) {
    PFN_DRIVERREGOPENKEY open = ::Module().DriverRegistry.Procs1().Table().OpenKey();
    if (!open) return ERROR_INVALID_ACCESS;
    CHeapWideText subKey(lpszSubKey);
    return open(HKEY_LOCAL_MACHINE, subKey.Get(), 0, samDesired, phKey);
}

LONG DriverRegQueryValue(HKEY hKey, LPCWSTR lpszValueName, LPBYTE lpData, LPDWORD lpcbData) {
    PFN_DRIVERREGQUERYVALUE query = ::Module().DriverRegistry.Procs1().Table().QueryValue();
    if (!query) return ERROR_INVALID_ACCESS;
    return query(hKey, lpszValueName, nullptr, nullptr, lpData, lpcbData);
}

BOOL DriverRegCloseKey(HKEY hKey) {
    // Close comes from table 2 while open and read come from table 1, so both must be bound for a
    // key to be opened and closed again.
    PFN_DRIVERREGCLOSEKEY close = ::Module().DriverRegistry.Procs2().Table().CloseKey();
    if (!close) return FALSE;
    close(hKey);
    return TRUE;
}
