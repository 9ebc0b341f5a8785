// Binding of the printer driver's registry library (drvinfo1 by default), which answers reads
// of the maker's local-machine keys for the driver. The library is found through a printer or
// a driver, loaded once per module and bound by ordinal into two procedure tables; of its
// procedures only open key (4), read value (11) and close key (7) are called. The library and
// the tray program each have one holder for the whole module (DriverData().DriverRegistry); the tray
// program binds it once at start, the library through EnableDriverRegistry.
#pragma once
#include <windows.h>

#include "CModuleOwner.h"
#include "CWStr.h"

using PFN_DRIVERREGOPENKEY = LONG(WINAPI*)(HKEY, LPCWSTR, DWORD, REGSAM, PHKEY);
using PFN_DRIVERREGQUERYVALUE = LONG(WINAPI*)(HKEY, LPCWSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
using PFN_DRIVERREGCLOSEKEY = LONG(WINAPI*)(HKEY);

// Procedures bound from ordinals 2, 4, 6, 9, 11, 13, 15, 17, 19 (all or none).
class CDriverRegistryTable1 {
public:
    BOOL Bind(HMODULE hModule);
    void Clear();
    PFN_DRIVERREGOPENKEY OpenKey() const { return m_pfnOpenKey; }
    PFN_DRIVERREGQUERYVALUE QueryValue() const { return m_pfnQueryValue; }

private:
    FARPROC m_aOther[7] = {};  // bound, never called
    PFN_DRIVERREGOPENKEY m_pfnOpenKey = nullptr;
    PFN_DRIVERREGQUERYVALUE m_pfnQueryValue = nullptr;
};

// Procedures bound from ordinals 1, 3, 5, 8, 10, 12, 14, 16, 18, 7, 20 (all or none).
class CDriverRegistryTable2 {
public:
    BOOL Bind(HMODULE hModule);
    void Clear();
    PFN_DRIVERREGCLOSEKEY CloseKey() const { return m_pfnCloseKey; }

private:
    FARPROC m_aOther[10] = {};  // bound, never called
    PFN_DRIVERREGCLOSEKEY m_pfnCloseKey = nullptr;
};

// The loaded registry library and its path: the one owner of the module for both tables.
class CDriverRegistryModule {
public:
    HMODULE Handle() const { return m_module.Get(); }
    static BOOL FileExists(LPCWSTR lpszPath);
    // Loads the library at the path (full paths must exist; a bare name is looked for in the
    // application and system folders only).
    BOOL Load(LPCWSTR lpszPath);
    // Frees the library and the path.
    void Free();

private:
    CModuleOwner m_module;
    CWStr m_strPath;
};

// Table 1: finds and loads the library (it owns the module) and binds its table.
class CDriverRegistryProcs1 {
public:
    explicit CDriverRegistryProcs1(CDriverRegistryModule& module) : m_module(module) {}
    BOOL LoadByPrinter(LPCWSTR lpszPrinter);
    BOOL LoadByDriver(LPCWSTR lpszDriver);
    // Clears the table and frees the library.
    void Unload();
    const CDriverRegistryTable1& Table() const { return m_table; }

private:
    // Finds the library through the printer or the driver and loads and binds it.
    BOOL Load(LPCWSTR lpszName, BOOL bByDriver);
    // Loads the library found at the path unless one is loaded, then binds table 1.
    BOOL LoadAndBind(LPCWSTR lpszPath);
    CDriverRegistryModule& m_module;
    CDriverRegistryTable1 m_table;
};

// Table 2: binds the module table 1 loaded.
class CDriverRegistryProcs2 {
public:
    explicit CDriverRegistryProcs2(const CDriverRegistryModule& module) : m_module(module) {}
    // Both bind table 2 to the module already loaded; FALSE when none is.
    BOOL LoadByPrinter(LPCWSTR lpszPrinter);
    BOOL LoadByDriver(LPCWSTR lpszDriver);
    // Clears the table.
    void Unload();
    const CDriverRegistryTable2& Table() const { return m_table; }

private:
    const CDriverRegistryModule& m_module;
    CDriverRegistryTable2 m_table;
};

class CDriverRegistryDll {
public:
    CDriverRegistryDll() = default;
    ~CDriverRegistryDll() { Unload(); }
    CDriverRegistryDll(const CDriverRegistryDll&) = delete;
    CDriverRegistryDll& operator=(const CDriverRegistryDll&) = delete;

    static BOOL IsSupportedOs();
    CDriverRegistryProcs1& Procs1() { return m_procs1; }
    CDriverRegistryProcs2& Procs2() { return m_procs2; }
    // The loaded registry library; null while none is.
    HMODULE LoadedModule() const { return m_module.Handle(); }
    // Unbinds table 2, then table 1 (which frees the library).
    void Unload();

private:
    CDriverRegistryModule m_module;
    CDriverRegistryProcs1 m_procs1{m_module};
    CDriverRegistryProcs2 m_procs2{m_module};
};
