// The status service's printing map: while the service prints for a printer it keeps a file
// mapping named "Z_KSRV_" + the printer's name (backslashes turned into slashes) whose start
// is the record below. Any program of the user could make a mapping of that name first, so a
// mapping counts as the service's only when it holds the record for its own name.
#pragma once
#include <windows.h>

inline constexpr DWORD kServicePrintingSignature = 0x5652534B;  // "KSRV"

struct ServicePrintingRecord {
    DWORD cbSize;               // sizeof(ServicePrintingRecord)
    DWORD dwSignature;          // kServicePrintingSignature
    WCHAR szMapName[MAX_PATH];  // the mapping's own name, with its NUL
};

// TRUE when a mapping of the name exists and starts with the service's record for that name.
BOOL IsServicePrinting(LPCWSTR lpszMapName);
