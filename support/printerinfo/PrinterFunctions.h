// Small printer functions several parts of the library share.
#pragma once
#include <windows.h>

#include "CWStr.h"

// Deletes the command file that the printer's old logon entry (value lpszEntryName of the
// current user's Run key) names after "/FU", when it is a command file of the system.
void DelOldIconRegFile(LPCWSTR lpszEntryName);

// The user's nation (geographical identifier); -1 when none is found.
int GetNation();

// TRUE and string 31086 of the current string module when the model's profile section
// has EnableStatUrl = 1.
BOOL GetEnableStatUrl(CWStr& szUrl);

// Prepares the printer's IC_JP key: 1 it existed, 0 it was made from the machine's
// defaults, -1 failure. *piEnvCheck (may be null) gets its EnvCheck.
int CheckIniFlagIC_JP(LPCWSTR lpszModelID, int* piEnvCheck);

// TRUE when the driver definition DepExe of the printer's driver names the running program.
BOOL IsMyTargetPrinter(LPCWSTR lpszPrinterName);

// The printer's driver name into 260 characters (zeroed first); TRUE when it fits.
BOOL QueryPrinterDriverName(LPCWSTR lpszPrinterName, LPWSTR lpszDriverName);

// The ZVLTarget subkey name (not the path) whose Name equals the printer name exactly.
BOOL GetTargetPrinterKey(LPCWSTR lpszPrinterName, LPWSTR lpszSubkey);
