// Reading the driver data file (the spooler's data file of a printer driver) and other INI
// files of the driver with GetPrivateProfileStringW.
#pragma once
#include <windows.h>

#include "CWStr.h"

// Section of the driver data file that names the driver's files for the status monitor.
inline constexpr WCHAR kDriverInfoSection[] = L"User Mode Printer Driver Information";

// A key of an INI file; empty when the file name is empty, the key is absent or empty, or
// the value is longer than cchMax characters.
CWStr ReadIniValue(LPCWSTR lpszFile, LPCWSTR lpszSection, LPCWSTR lpszKey, DWORD cchMax);
// A key of the section "User Mode Printer Driver Information" of a driver data file.
CWStr ReadDriverDataValue(LPCWSTR lpszDataFile, LPCWSTR lpszKey, DWORD cchMax);
