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
