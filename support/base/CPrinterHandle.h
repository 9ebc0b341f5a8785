// The owner of a printer handle, opened by name for use (PRINTER_ACCESS_USE unless other rights
// are asked for): ClosePrinter once at its end.
#pragma once
#include <windows.h>
#include <winspool.h>

#include <vector>

#include "Owners.h"

class CPrinterHandle : public COwnedHandle<HANDLE, FreeTraits<HANDLE, &ClosePrinter>> {
public:
    // Not open when the name is empty or the printer cannot be opened with the rights.
    explicit CPrinterHandle(LPCWSTR lpszPrinter, DWORD dwAccess = PRINTER_ACCESS_USE);

    BOOL IsOpen() const { return IsValid(); }
};

// OpenPrinterW with the rights (PRINTER_ACCESS_USE by default); TRUE with the handle in *phPrinter.
BOOL OpenPrinterForUse(LPCWSTR lpszPrinter, HANDLE* phPrinter, DWORD dwAccess = PRINTER_ACCESS_USE);

// The PRINTER_INFO_2 block of an open printer into info; FALSE when it cannot be read.
BOOL ReadPrinterInfo2(HANDLE hPrinter, std::vector<BYTE>& info);
