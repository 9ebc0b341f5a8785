// A printer handle opened for use (OpenPrinterW, PRINTER_ACCESS_USE), closed on destruction.
#pragma once
#include <windows.h>

class CPrinterHandle {
public:
    explicit CPrinterHandle(LPCWSTR lpszPrinter);
    ~CPrinterHandle();
    CPrinterHandle(const CPrinterHandle&) = delete;
    CPrinterHandle& operator=(const CPrinterHandle&) = delete;

    BOOL IsOpen() const { return m_hPrinter != nullptr; }
    HANDLE Get() const { return m_hPrinter; }

private:
    HANDLE m_hPrinter = nullptr;
};

// OpenPrinterW with PRINTER_ACCESS_USE; TRUE with the handle in *phPrinter.
BOOL OpenPrinterForUse(LPCWSTR lpszPrinter, HANDLE* phPrinter);
