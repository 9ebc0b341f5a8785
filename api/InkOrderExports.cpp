// Exports of ink ordering for the driver's ink-order program.
#include <windows.h>

#include "CTraceLog.h"
#include "DriverRegistrySwitch.h"
#include "SameDriverInkOrder.h"

// Starts the calling program once more for every printer of the driver (mode "MENU" only).
extern "C" __declspec(dllexport) int WINAPI PrQuorSameDrvs(LPCWSTR DriverName, LPCWSTR ModelID, LPCWSTR Mode) {
    CTraceLog log(L"PrQuorSameDrvs()");
    EnableDriverRegistry(DRIVER_REGISTRY_BY_DRIVER, DriverName);
    BOOL bStarted = ExecuteInkOrderWithSameDrivers(DriverName, ModelID, Mode);
    log.Print(L"exit : %d\n", bStarted);
    DisableDriverRegistry();
    return 1;
}
