/*
 * Turns the driver registry on by loading both procedure tables for a printer or driver name, and
 * records this in one flag. Enabling returns 1 when on, 0 on an unsupported system and -1 for bad
 * arguments or a failed load.
 */
#include "DriverRegistrySwitch.h"

#include "CDriverRegistryDll.h"
#include "CTraceLog.h"

namespace {
BOOL g_bDriverRegistryEnabled = FALSE;
}

BOOL IsDriverRegistryEnabled() { return g_bDriverRegistryEnabled; }

int EnableDriverRegistry(int iMode, LPCWSTR lpszName) {
    CTraceLog log(L"EnableDriverRegistry()");
    // While on, a different name or mode is not looked at; DisableDriverRegistry must come first.
    if (g_bDriverRegistryEnabled) return 1;
    if (!CDriverRegistryDll::IsSupportedOs()) return 0;
    if (!lpszName || (iMode != DRIVER_REGISTRY_BY_PRINTER && iMode != DRIVER_REGISTRY_BY_DRIVER)) return -1;
    log.Print(L"mode %d, name %s\n", iMode, lpszName);
    CDriverRegistryDll& holder = DriverRegistryDll();
    // Both tables must load; the second is not tried when the first fails.
    BOOL loaded = iMode == DRIVER_REGISTRY_BY_PRINTER
                      ? holder.Procs1().LoadByPrinter(lpszName) && holder.Procs2().LoadByPrinter(lpszName)
                      : holder.Procs1().LoadByDriver(lpszName) && holder.Procs2().LoadByDriver(lpszName);
    if (!loaded) {
        log.Print(L"exit  : EnableDriverRegistry, no registry library\n");
        return -1;
    }
    g_bDriverRegistryEnabled = TRUE;
    log.Print(L"exit  : EnableDriverRegistry, on\n");
    return 1;
}

void DisableDriverRegistry() {
    if (!g_bDriverRegistryEnabled) return;
    DriverRegistryDll().Unload();
    g_bDriverRegistryEnabled = FALSE;
}
