// The module-wide redirection of local-machine reads through the driver's registry library.
#pragma once
#include <windows.h>

// Mode of EnableDriverRegistry: the name is a printer's or a driver's.
inline constexpr int DRIVER_REGISTRY_BY_PRINTER = 1;
inline constexpr int DRIVER_REGISTRY_BY_DRIVER = 2;

// 1 when the redirection is on (also when it was on already, for whatever printer or driver);
// 0 on a system older than Windows NT 5.0; -1 for a null name, an unknown mode, or a registry
// library that cannot be found or loaded.
int EnableDriverRegistry(int iMode, LPCWSTR lpszName);
// Unbinds and frees the registry library and switches the redirection off; nothing when off.
void DisableDriverRegistry();
BOOL IsDriverRegistryEnabled();

// Calls of the module's driver registry library:
// Ordinal 4 with HKEY_LOCAL_MACHINE; ERROR_INVALID_ACCESS (12) when it is not bound.
LONG DriverRegOpenKey(LPCWSTR lpszSubKey, REGSAM samDesired, PHKEY phKey);
// Ordinal 11 without the type; ERROR_INVALID_ACCESS when it is not bound.
LONG DriverRegQueryValue(HKEY hKey, LPCWSTR lpszValueName, LPBYTE lpData, LPDWORD lpcbData);
// Ordinal 7 when it is bound; TRUE when it was called.
BOOL DriverRegCloseKey(HKEY hKey);
