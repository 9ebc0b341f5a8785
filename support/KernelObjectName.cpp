/*
 * Replaces backslashes in a copy of the name, so "a\b" becomes "a/b"; null gives an empty name.
 */
#include "KernelObjectName.h"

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
