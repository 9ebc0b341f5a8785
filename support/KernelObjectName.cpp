#include "KernelObjectName.h"

CWStr PrinterObjectName(LPCWSTR lpszPrefix, LPCWSTR lpszPrinter) {
    CWStr name = CWStr(lpszPrefix ? lpszPrefix : L"") + (lpszPrinter ? lpszPrinter : L"");
    if (name.GetLength() >= MAX_PATH) return CWStr();
    LPWSTR p = name.GetBuffer(name.GetLength());
    if (!p) return CWStr();
    for (; *p; ++p)
        if (*p == L'\\') *p = L'/';
    name.ReleaseBuffer();
    return name;
}
