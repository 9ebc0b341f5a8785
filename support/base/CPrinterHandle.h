// A printer handle opened for use (OpenPrinterW, PRINTER_ACCESS_USE unless other rights are
// asked for), closed on destruction.
#pragma once
#include <windows.h>
#include <winspool.h>

#include <vector>

#include "Owners.h"

class CPrinterHandle {
public:
    explicit CPrinterHandle(LPCWSTR lpszPrinter, DWORD dwAccess = PRINTER_ACCESS_USE);
    ~CPrinterHandle();
    CPrinterHandle(const CPrinterHandle&) = delete;
    CPrinterHandle& operator=(const CPrinterHandle&) = delete;

    BOOL IsOpen() const { return m_hPrinter != nullptr; }
    HANDLE Get() const { return m_hPrinter; }

private:
    HANDLE m_hPrinter = nullptr;
};

// A printer handle that a caller opens itself (OpenPrinterW into Receive()); closed once.
struct PrinterHandleTraits {
    static bool IsValid(HANDLE h) { return h != nullptr; }
    static BOOL Free(HANDLE h) { return ClosePrinter(h); }
};
using COwnedPrinter = COwnedHandle<HANDLE, PrinterHandleTraits>;

// OpenPrinterW with the rights (PRINTER_ACCESS_USE by default); TRUE with the handle in *phPrinter.
BOOL OpenPrinterForUse(LPCWSTR lpszPrinter, HANDLE* phPrinter, DWORD dwAccess = PRINTER_ACCESS_USE);

// The PRINTER_INFO_2 block of an open printer into info; FALSE when it cannot be read.
BOOL ReadPrinterInfo2(HANDLE hPrinter, std::vector<BYTE>& info);
