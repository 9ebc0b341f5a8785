// Control of a printer's tray program from the library: starting it now (to show or remove
// its icon) and registering or removing its start at every logon of the user.
#pragma once
#include <windows.h>

// The tray program's path (driver definition "Z_KICN", default "klvpanel.EXE" in the install
// folder) into 260 characters; 0 when there is none.
int GetTrayProgramPath(LPWSTR lpszOut, LPCWSTR lpszDriver, LPCWSTR lpszModel, LPCWSTR lpszPrinter);

// Starts the tray program with a command file naming the printer, port and model; with
// bAdd 0 the file asks it to remove the printer's running icon. TRUE when it was started.
BOOL StartTrayIconExe(int bAdd, LPCWSTR lpszPrinter, LPCWSTR lpszDriver, LPCWSTR lpszPort, LPCWSTR lpszModel);

// bOn 1 writes the printer's logon entry with a new kept command file; any other value
// deletes it. The command file of the entry it replaces or deletes goes too. Always 1.
int RegStartupEntry(int bOn, LPCWSTR lpszPrinter, LPCWSTR lpszDriver, LPCWSTR lpszPort, LPCWSTR lpszModel);
