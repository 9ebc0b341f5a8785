/*
 * Opens a printer with the requested access and closes it with the owning object; after a failure
 * the handle is null.
 */
#include "CPrinterHandle.h"

#include <winspool.h>

BOOL OpenPrinterForUse(LPCWSTR lpszPrinter, HANDLE* phPrinter, DWORD dwAccess) {
    if (!phPrinter) return FALSE;
    *phPrinter = nullptr;
    // A null name would make OpenPrinterW open the local print server, so it is refused first.
    if (!lpszPrinter || !*lpszPrinter) return FALSE;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, dwAccess};
    if (!OpenPrinterW(const_cast<LPWSTR>(lpszPrinter), phPrinter, &defaults)) {
        *phPrinter = nullptr;
        return FALSE;
    }
    return TRUE;
}

CPrinterHandle::CPrinterHandle(LPCWSTR lpszPrinter, DWORD dwAccess) {
    OpenPrinterForUse(lpszPrinter, &m_hPrinter, dwAccess);
}

CPrinterHandle::~CPrinterHandle() {
    if (m_hPrinter) ClosePrinter(m_hPrinter);
}
