/*
 * Cuts one value out of a device ID string by substring search.
 */
#include "DeviceIdField.h"

#include <cwchar>

CWStr GetDeviceIdField(LPCWSTR lpszDeviceId, LPCWSTR lpszKey) {
    if (!lpszDeviceId || !lpszKey || !*lpszKey) return CWStr();
    LPCWSTR lpszStart = wcsstr(lpszDeviceId, lpszKey);
    if (!lpszStart) return CWStr();
    lpszStart += wcslen(lpszKey);
    CWStr strField(lpszStart);
    // Counts up to the semicolon or the string's end: "KSI-100;CLS:PRINTER;" gives 7.
    int nEnd = static_cast<int>(wcscspn(lpszStart, L";"));
    return strField.Left(nEnd);
}
