// Where a printer driver's files and settings are: driver definitions (answered from the
// install data), the install folder, the model profile, and the libraries and programs that
// the system loads or starts. Path functions take (out buffer, size in characters, driver,
// model, printer): driver and model must not be empty, the printer is optional (the driver
// definitions are then found through the driver). They return 1 with the buffer filled, or 0
// with it empty; a text that does not fit fails rather than being cut.
#pragma once
#include <windows.h>

#include "CModuleOwner.h"
#include "CWStr.h"
#include "SystemHelpers.h"

// "Software\Zorva\KLV3\Driver\" + driver: the key of the driver definitions.
CWStr GetDriverDefinitionKey(LPCWSTR lpszDriver);
// A value of the driver definitions, through the printer when one is given, else through the
// driver; empty when absent.
CWStr GetDriverDefinition(LPCWSTR lpszValueName, LPCWSTR lpszDriver, LPCWSTR lpszPrinter);

int GetDriverRegString(LPWSTR lpszOut, DWORD cchOut, LPCWSTR lpszValueName, LPCWSTR lpszDriver, LPCWSTR lpszModel,
                       LPCWSTR lpszPrinter);
// "InstallPath": an existing folder, returned with one trailing backslash.
int GetInstallPath(LPWSTR lpszOut, DWORD cchOut, LPCWSTR lpszDriver, LPCWSTR lpszModel, LPCWSTR lpszPrinter);
// "Profile" when it names an existing file, else the model's value of the profile key.
int GetProfilePath(LPWSTR lpszOut, DWORD cchOut, LPCWSTR lpszDriver, LPCWSTR lpszModel, LPCWSTR lpszPrinter);
// The driver value when it names an existing file, else "<install path>\<default file>" when
// that exists.
int GetDriverExePath(LPWSTR lpszOut, DWORD cchOut, LPCWSTR lpszValueName, LPCWSTR lpszDefaultFile, LPCWSTR lpszDriver,
                     LPCWSTR lpszModel, LPCWSTR lpszPrinter);
// The install path followed by the model section's "PrnDll" / "BmpDll" of the profile.
int GetPrnDllPath(LPWSTR lpszOut, DWORD cchOut, LPCWSTR lpszDriver, LPCWSTR lpszModel, LPCWSTR lpszPrinter);
int GetBmpDllPath(LPWSTR lpszOut, DWORD cchOut, LPCWSTR lpszDriver, LPCWSTR lpszModel, LPCWSTR lpszPrinter);
// The user-interface resource library: the LMW module's answer, else the install path directly
// followed by the resource library of the profile's language choice.
int GetResPath(LPWSTR lpszOut, DWORD cchOut, LPCWSTR lpszDriver, LPCWSTR lpszModel, LPCWSTR lpszPrinter);
// A file the driver names, as a path to load or start it by: a full path or a bare file name as
// it is; a path relative to a folder ("utility\x.dll", ".\x.dll") below the install folder,
// never the current folder; empty (and traced) when a relative path has a step made only of
// dots and blanks other than "." ("..\x.dll", "utility\...\x.dll", "..."), when the install
// folder is not found or the folded path leaves it, and empty when the joined path does not fit
// 260 characters. A path that depends on the current drive ("\x.dll", "C:x.dll") is given back
// as it is, and loading refuses it.
CWStr ResolveDriverFilePath(LPCWSTR lpszPath, LPCWSTR lpszDriver, LPCWSTR lpszModel, LPCWSTR lpszPrinter);
// Loads a library at a resolved path (LoadLibrarySafely); a failure is traced in the trace log
// and the tray program's log with the path and the system's error.
CModuleOwner LoadLibraryTraced(LPCWSTR lpszPath);
// LoadLibraryTraced of ResolveDriverFilePath.
CModuleOwner LoadDriverLibrary(LPCWSTR lpszPath, LPCWSTR lpszDriver, LPCWSTR lpszModel, LPCWSTR lpszPrinter);
// "<install path>\<KLVSRV_NAME>" (default "klvsrv1.EXE").
int GetStatusServicePath(LPWSTR lpszOut, DWORD cchOut, LPCWSTR lpszDriver, LPCWSTR lpszModel, LPCWSTR lpszPrinter);
// "TQAPI_VERSION" through the printer when given, else the driver (the printer's driver when
// no driver is given); 0 when absent.
DWORD GetTqApiVersion(LPCWSTR lpszDriver, LPCWSTR lpszPrinter);

// 1 when the printer's data value "KLVSetting" is 1 or the printer cannot be opened, else 0.
int IsMonitorMasked(LPCWSTR lpszPrinter);
