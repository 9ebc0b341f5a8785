// A printer handle opened for use (OpenPrinterW, PRINTER_ACCESS_USE unless other rights are
// asked for), closed on destruction.
#pragma once
#include <windows.h>
#include <winspool.h>

#include <vector>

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

// OpenPrinterW with the rights (PRINTER_ACCESS_USE by default); TRUE with the handle in *phPrinter.
BOOL OpenPrinterForUse(LPCWSTR lpszPrinter, HANDLE* phPrinter, DWORD dwAccess = PRINTER_ACCESS_USE);

// The PRINTER_INFO_2 block of an open printer into info; FALSE when it cannot be read.
BOOL ReadPrinterInfo2(HANDLE hPrinter, std::vector<BYTE>& info);
