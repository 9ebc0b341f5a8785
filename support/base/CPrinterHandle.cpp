/*
 * Opens printers by name with chosen rights and reads their level 2 information, reporting failure
 * through the result or an unopened handle.
 */
#include "CPrinterHandle.h"

#include <winspool.h>

BOOL OpenPrinterForUse(LPCWSTR lpszPrinter, HANDLE* phPrinter, DWORD dwAccess) {
    if (!phPrinter) return FALSE;
    *phPrinter = nullptr;
    if (!lpszPrinter || !*lpszPrinter) return FALSE;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, dwAccess};
    if (!OpenPrinterW(const_cast<LPWSTR>(lpszPrinter), phPrinter, &defaults)) {
        *phPrinter = nullptr;
        return FALSE;
    }
    return TRUE;
}

CPrinterHandle::CPrinterHandle(LPCWSTR lpszPrinter, DWORD dwAccess) {
    OpenPrinterForUse(lpszPrinter, Receive(), dwAccess);
}

BOOL ReadPrinterInfo2(HANDLE hPrinter, std::vector<BYTE>& info) {
    info.clear();
    DWORD dwNeeded = 0;
    // This call only asks for the size, which exceeds the structure because the strings it points
    // to lie in the same block.
    GetPrinterW(hPrinter, 2, nullptr, 0, &dwNeeded);
    if (dwNeeded < sizeof(PRINTER_INFO_2W)) return FALSE;
    info.assign(dwNeeded, 0);
    if (GetPrinterW(hPrinter, 2, info.data(), dwNeeded, &dwNeeded)) return TRUE;
    info.clear();
    return FALSE;
}
