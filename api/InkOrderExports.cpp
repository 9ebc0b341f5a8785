// Exports of ink ordering for the driver's ink-order program.
#include <windows.h>

#include "ExportScope.h"
#include "SameDriverInkOrder.h"

// Starts the calling program once more for every printer of the driver (mode "MENU" only).
extern "C" __declspec(dllexport) int WINAPI PrQuorSameDrvs(LPCWSTR DriverName, LPCWSTR ModelID, LPCWSTR Mode) {
    CExportScope scope(ExportId::PrQuorSameDrvs, {.driver = DriverName, .model = ModelID});
    ExecuteInkOrderWithSameDrivers(DriverName, ModelID, Mode);
    return scope.Exit(1);
}
