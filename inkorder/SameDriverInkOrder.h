// Ink ordering for every printer of a driver: the calling program (the driver's ink-order
// program) is started once more per printer that uses the driver.
#pragma once
#include <windows.h>

// Mode "MENU" only (exact case). TRUE when the printer list was read; FALSE for another mode,
// when there are no printers or no memory for the list. Printers whose names cannot be quoted
// are skipped; a failed start does not stop the others.
BOOL ExecuteInkOrderWithSameDrivers(LPCWSTR lpszDriver, LPCWSTR lpszModelID, LPCWSTR lpszMode);
