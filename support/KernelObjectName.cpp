#include "KernelObjectName.h"

CWStr KernelObjectName(LPCWSTR lpszPrefix, LPCWSTR lpszName) {
    CWStr strName = CWStr(lpszPrefix ? lpszPrefix : L"") + (lpszName ? lpszName : L"");
    LPWSTR p = strName.GetBuffer(strName.GetLength());
    if (!p) return CWStr();
    for (; *p; ++p) {
        if (*p == L'\\') *p = L'/';
    }
    strName.ReleaseBuffer();
    return strName;
}
