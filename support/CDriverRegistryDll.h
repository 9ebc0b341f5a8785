// Binding of the printer driver's registry library (drvinfo1 by default), which answers reads
// of the maker's local-machine keys for the driver. The library is found through a printer or
// a driver, loaded once per module and bound by ordinal into two procedure tables; of its
// procedures only open key (4), read value (11) and close key (7) are called. The library and
// the tray program each have one holder for the whole module (Module().DriverRegistry); the tray
// program binds it once at start, the library through EnableDriverRegistry.
#pragma once
#include <windows.h>

#include "SafeLibraryLoad.h"

using PFN_DRIVERREGOPENKEY = LONG(WINAPI*)(HKEY, LPCWSTR, DWORD, REGSAM, PHKEY);
using PFN_DRIVERREGQUERYVALUE = LONG(WINAPI*)(HKEY, LPCWSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
using PFN_DRIVERREGCLOSEKEY = LONG(WINAPI*)(HKEY);

// Procedures bound from ordinals 2, 4, 6, 9, 11, 13, 15, 17, 19 (all or none).
class CDriverRegistryTable1 {
public:
    BOOL Bind(HMODULE hModule);
    void Clear();
    PFN_DRIVERREGOPENKEY OpenKey() const { return ProcAs<PFN_DRIVERREGOPENKEY>(m_aProcs[1]); }
    PFN_DRIVERREGQUERYVALUE QueryValue() const { return ProcAs<PFN_DRIVERREGQUERYVALUE>(m_aProcs[4]); }

private:
    FARPROC m_aProcs[9] = {};
};

// Procedures bound from ordinals 1, 3, 5, 8, 10, 12, 14, 16, 18, 7, 20 (all or none).
class CDriverRegistryTable2 {
public:
    BOOL Bind(HMODULE hModule);
    void Clear();
    PFN_DRIVERREGCLOSEKEY CloseKey() const { return ProcAs<PFN_DRIVERREGCLOSEKEY>(m_aProcs[9]); }

private:
    FARPROC m_aProcs[11] = {};
};

// The module-wide library handle shared by both procedure holders, the library path and
// whether this holder loaded the module.
class CDriverRegistryModule {
public:
    CDriverRegistryModule() = default;
    ~CDriverRegistryModule();
    CDriverRegistryModule(const CDriverRegistryModule&) = delete;
    CDriverRegistryModule& operator=(const CDriverRegistryModule&) = delete;

    static HMODULE Module() { return s_hModule; }
    static BOOL FileExists(LPCWSTR lpszPath);

protected:
    // Loads the library at the path into the module-wide handle (full paths must exist; a
    // bare name is looked for in the application and system folders only).
    BOOL LoadModule(LPCWSTR lpszPath);
    // Frees the path copy and, when this holder loaded the library, the library.
    void FreeOwnedModule();

private:
    static HMODULE s_hModule;
    LPWSTR m_pszPath = nullptr;
    BOOL m_bOwnsModule = FALSE;
};

class CDriverRegistryProcs1 : public CDriverRegistryModule {
public:
    BOOL LoadByPrinter(LPCWSTR lpszPrinter);
    BOOL LoadByDriver(LPCWSTR lpszDriver);
    void Unload();
    const CDriverRegistryTable1& Table() const { return m_table; }

private:
    // Finds the library through the printer or the driver and loads and binds it.
    BOOL Load(LPCWSTR lpszName, BOOL bByDriver);
    // Loads the library found at the path unless one is loaded, then binds table 1.
    BOOL LoadAndBind(const WCHAR* lpszPath);
    CDriverRegistryTable1 m_table;
};

class CDriverRegistryProcs2 : public CDriverRegistryModule {
public:
    // Both bind table 2 to the module already loaded; FALSE when none is.
    BOOL LoadByPrinter(LPCWSTR lpszPrinter);
    BOOL LoadByDriver(LPCWSTR lpszDriver);
    void Unload();
    const CDriverRegistryTable2& Table() const { return m_table; }

private:
    CDriverRegistryTable2 m_table;
};

class CDriverRegistryDll {
public:
    ~CDriverRegistryDll() { Unload(); }
    static BOOL IsSupportedOs();
    CDriverRegistryProcs1& Procs1() { return m_procs1; }
    CDriverRegistryProcs2& Procs2() { return m_procs2; }
    // Unbinds table 2, then table 1 (which frees the library it loaded).
    void Unload();

private:
    CDriverRegistryProcs1 m_procs1;
    CDriverRegistryProcs2 m_procs2;
};

// Ordinal 4 with HKEY_LOCAL_MACHINE; ERROR_INVALID_ACCESS (12) when it is not bound.
LONG DriverRegOpenKey(LPCWSTR lpszSubKey, REGSAM samDesired, PHKEY phKey);
// Ordinal 11 without the type; ERROR_INVALID_ACCESS when it is not bound.
LONG DriverRegQueryValue(HKEY hKey, LPCWSTR lpszValueName, LPBYTE lpData, LPDWORD lpcbData);
// Ordinal 7 when it is bound; TRUE when it was called.
BOOL DriverRegCloseKey(HKEY hKey);
