#include "DriverRegistrySwitch.h"

#include "CDriverRegistryDll.h"
#include "CTraceLog.h"
#include "ModuleState.h"

BOOL IsDriverRegistryEnabled() { return Module().bDriverRegistryEnabled; }

int EnableDriverRegistry(int iMode, LPCWSTR lpszName) {
    CTraceLog log(L"EnableDriverRegistry()");
    if (Module().bDriverRegistryEnabled) return 1;
    if (!CDriverRegistryDll::IsSupportedOs()) return 0;
    if (!lpszName || (iMode != DRIVER_REGISTRY_BY_PRINTER && iMode != DRIVER_REGISTRY_BY_DRIVER)) return -1;
    log.Print(L"mode %d, name %s\n", iMode, lpszName);
    CDriverRegistryDll& holder = Module().DriverRegistry;
    BOOL loaded = iMode == DRIVER_REGISTRY_BY_PRINTER
                      ? holder.Procs1().LoadByPrinter(lpszName) && holder.Procs2().LoadByPrinter(lpszName)
                      : holder.Procs1().LoadByDriver(lpszName) && holder.Procs2().LoadByDriver(lpszName);
    if (!loaded) {
        log.Print(L"exit  : EnableDriverRegistry, no registry library\n");
        return -1;
    }
    Module().bDriverRegistryEnabled = TRUE;
    log.Print(L"exit  : EnableDriverRegistry, on\n");
    return 1;
}

void DisableDriverRegistry() {
    CModuleState& state = Module();
    if (!state.bDriverRegistryEnabled) return;
    state.DriverRegistry.Unload();
    state.bDriverRegistryEnabled = FALSE;
}
