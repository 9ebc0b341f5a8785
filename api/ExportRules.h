// Rules every export follows around its work: the refill of the printer information, the
// bracketing of the local-machine redirection and the lending of loaded resource libraries.
#pragma once
#include <windows.h>

// Refills the module's printer information: -1 invalid, 0 partial, 1 complete.
int RefillPrinterInformation(LPCWSTR lpszPrinterName, LPCWSTR lpszDriverName, LPCWSTR lpszPortName,
                             LPCWSTR lpszModelID, LPCWSTR lpszDatFileName = nullptr,
                             LPCWSTR lpszResourceName = nullptr);

// Switches the redirection of local-machine reads on for a printer or driver for the length
// of a bracketing export and off again when it ends, on every path.
class CRedirectionBracket {
public:
    CRedirectionBracket(int iMode, LPCWSTR lpszName);
    ~CRedirectionBracket();
    CRedirectionBracket(const CRedirectionBracket&) = delete;
    CRedirectionBracket& operator=(const CRedirectionBracket&) = delete;
    int Result() const { return m_iResult; }

private:
    int m_iResult;
};

// Loads a resource library (and a bitmap library) and lends them to the whole module as the
// resource, string and bitmap modules; frees them and restores the defaults when it ends.
class CResourceLoan {
public:
    CResourceLoan(LPCWSTR lpszResourcePath, LPCWSTR lpszBitmapPath);
    ~CResourceLoan();
    CResourceLoan(const CResourceLoan&) = delete;
    CResourceLoan& operator=(const CResourceLoan&) = delete;
    // FALSE when the resource library could not be loaded (nothing is lent then).
    BOOL IsLoaded() const { return m_hResource != nullptr; }

private:
    HMODULE m_hResource = nullptr;
    HMODULE m_hBitmap = nullptr;
};
