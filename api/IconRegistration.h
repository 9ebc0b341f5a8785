// Registration of the tray icon for every printer of a driver whose ink-ordering program is
// the calling host: a monitoring key with the model's defaults, the logon entry, a short wait
// for the driver's ink-order key, and a tray program started in icon-registration mode.
#pragma once
#include <windows.h>

#include "CWStr.h"

// Pauses of the registration; tests shorten them.
struct IconRegistrationTimings {
    DWORD dwInkOrderWaitMs = 1000;  // between the tries for the ink-order key (three more)
};

// 1 done; 0 when the model ID cannot be found or a printer's tray setting cannot be read.
int StartCallingIcon(LPCWSTR lpszPrinterOption, LPCWSTR lpszDriver, LPCWSTR lpszModelID,
                     const IconRegistrationTimings& timings = {});

// The part before the first ',' without one trailing blank or control character.
int SplitPrinterFriendlyName(LPCWSTR lpszSource, LPWSTR lpszDest);
// The spooler's own name of a printer (also of the bare printer of "\\server\printer").
CWStr GetRealFriendlyName(LPCWSTR lpszName);

// 1 done, -1 when a parent key cannot be opened.
int CleanupMonitoringReg();
// The printer's key (its existing one, else a new one at the first free index) with Name,
// Setting 0 and Timer 10; the length of its path, -1 on failure.
int CreateMonitoringReg(LPCWSTR lpszPrinter, LPWSTR lpszKeyPath);
// Deletes a key below HKEY_CURRENT_USER with all its contents: 0, or -1.
int EmptyRegKey(LPCWSTR lpszPath);
// A monitoring key for the printer filled with the model's defaults; FALSE when the key cannot
// be made or the model profile is not found.
BOOL CreateDefaultRegistry(LPCWSTR lpszPrinter, LPCWSTR lpszDriver, LPCWSTR lpszModel, LPCWSTR lpszPort);
BOOL GetTrayIconInfo(LPCWSTR lpszPrinter, int* piEnable);
