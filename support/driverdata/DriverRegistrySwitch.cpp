/*
 * Routes registry calls through function tables bound from a library found by printer or driver
 * name. EnableDriverRegistry binds both tables and then sets the flag kept in DriverData();
 * DisableDriverRegistry undoes both. The three DriverReg calls test only whether their own
 * function is bound, not the flag, so a caller enables first and otherwise gets an error code or
 * FALSE.
 */
#include "DriverRegistrySwitch.h"

#include "CTraceLog.h"
#include "DriverDataState.h"
#include "HeapText.h"

BOOL IsDriverRegistryEnabled() { return DriverData().bDriverRegistryEnabled; }

int EnableDriverRegistry(int iMode, LPCWSTR lpszName) {
    CTraceLog log(L"EnableDriverRegistry()");
    if (DriverData().bDriverRegistryEnabled) return 1;
    if (!CDriverRegistryDll::IsSupportedOs()) return 0;
    // The order of the checks decides the answer: a null name still gives 1 when the redirection
    // is on, and 0 on an unsupported system.
    if (!lpszName || (iMode != DRIVER_REGISTRY_BY_PRINTER && iMode != DRIVER_REGISTRY_BY_DRIVER)) return -1;
    log.Print(L"mode %d, name %s\n", iMode, lpszName);
    CDriverRegistryDll& holder = DriverData().DriverRegistry;
    // Both tables have to load; if either fails, the flag stays FALSE and a later call tries
    // again.
    BOOL loaded = iMode == DRIVER_REGISTRY_BY_PRINTER
                      ? holder.Procs1().LoadByPrinter(lpszName) && holder.Procs2().LoadByPrinter(lpszName)
                      : holder.Procs1().LoadByDriver(lpszName) && holder.Procs2().LoadByDriver(lpszName);
    if (!loaded) {
        log.Print(L"exit  : EnableDriverRegistry, no registry library\n");
        return -1;
    }
    DriverData().bDriverRegistryEnabled = TRUE;
    log.Print(L"exit  : EnableDriverRegistry, on\n");
    return 1;
}

void DisableDriverRegistry() {
    CDriverDataState& state = DriverData();
    if (!state.bDriverRegistryEnabled) return;
    state.DriverRegistry.Unload();
    state.bDriverRegistryEnabled = FALSE;
}

LONG DriverRegOpenKey(LPCWSTR lpszSubKey, REGSAM samDesired, PHKEY phKey) {
    PFN_DRIVERREGOPENKEY open = DriverData().DriverRegistry.Procs1().Table().OpenKey();
    if (!open) return ERROR_INVALID_ACCESS;
    CHeapWideText subKey(lpszSubKey);
    return open(HKEY_LOCAL_MACHINE, subKey.Get(), 0, samDesired, phKey);
}

LONG DriverRegQueryValue(HKEY hKey, LPCWSTR lpszValueName, LPBYTE lpData, LPDWORD lpcbData) {
    PFN_DRIVERREGQUERYVALUE query = DriverData().DriverRegistry.Procs1().Table().QueryValue();
    if (!query) return ERROR_INVALID_ACCESS;
    return query(hKey, lpszValueName, nullptr, nullptr, lpData, lpcbData);
}

BOOL DriverRegCloseKey(HKEY hKey) {
    PFN_DRIVERREGCLOSEKEY close = DriverData().DriverRegistry.Procs2().Table().CloseKey();
    if (!close) return FALSE;
    close(hKey);
    return TRUE;
}
