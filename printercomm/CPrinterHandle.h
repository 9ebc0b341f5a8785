// A spooler printer handle opened with use access and closed when the object goes.
#pragma once
#include <windows.h>
#include <winspool.h>

class CPrinterHandle {
public:
    CPrinterHandle() = default;
    ~CPrinterHandle() { Close(); }
    CPrinterHandle(const CPrinterHandle&) = delete;
    CPrinterHandle& operator=(const CPrinterHandle&) = delete;

    // Opens the printer (closing a handle held before); FALSE for no name or a failure.
    BOOL Open(LPCWSTR lpszPrinter)
    {
        Close();
        if (lpszPrinter == nullptr || *lpszPrinter == L'\0') {
            return FALSE;
        }
        PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_USE};
        return OpenPrinterW(const_cast<LPWSTR>(lpszPrinter), &m_hPrinter, &defaults) && m_hPrinter != nullptr;
    }
    void Close()
    {
        if (m_hPrinter != nullptr) {
            ClosePrinter(m_hPrinter);
            m_hPrinter = nullptr;
        }
    }
    HANDLE Get() const { return m_hPrinter; }

private:
    HANDLE m_hPrinter = nullptr;
};
