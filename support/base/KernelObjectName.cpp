/*
 * Turns printer names into names for kernel objects and tests whether a named mutex can be opened.
 */
#include "KernelObjectName.h"

#include "Owners.h"

CWStr ToMutexName(LPCWSTR lpszPrinterName) {
    CWStr name(lpszPrinterName ? lpszPrinterName : L"");
    int n = name.GetLength();
    if (n == 0) return name;
    LPWSTR p = name.GetBuffer(n);
    if (!p) return CWStr();
    for (; *p; ++p) {
        if (*p == L'\\') *p = L'/';
    }
    name.ReleaseBuffer();
    return name;
}

CWStr PrinterObjectName(LPCWSTR lpszPrefix, LPCWSTR lpszPrinterName) {
    CWStr name = CWStr(lpszPrefix ? lpszPrefix : L"") + ToMutexName(lpszPrinterName);
    // The length leaves out the NUL, so with MAX_PATH at 260 a name of 259 characters passes and
    // one of 260 comes back empty.
    return name.GetLength() < MAX_PATH ? name : CWStr();
}

BOOL NamedMutexExists(LPCWSTR lpszName) {
    return CScopedHandle(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, lpszName)).IsValid();
}
