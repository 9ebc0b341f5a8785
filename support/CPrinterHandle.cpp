#include "CPrinterHandle.h"

#include <winspool.h>

BOOL OpenPrinterForUse(LPCWSTR lpszPrinter, HANDLE* phPrinter) {
    if (!phPrinter) return FALSE;
    *phPrinter = nullptr;
    if (!lpszPrinter || !*lpszPrinter) return FALSE;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    if (!OpenPrinterW(const_cast<LPWSTR>(lpszPrinter), phPrinter, &defaults)) {
        *phPrinter = nullptr;
        return FALSE;
    }
    return TRUE;
}

CPrinterHandle::CPrinterHandle(LPCWSTR lpszPrinter) { OpenPrinterForUse(lpszPrinter, &m_hPrinter); }

CPrinterHandle::~CPrinterHandle() {
    if (m_hPrinter) ClosePrinter(m_hPrinter);
}
