#include "DeviceIdField.h"
#include <cwchar>

CWStr GetDeviceIdField(LPCWSTR lpszDeviceId, LPCWSTR lpszKey) {
    if (!lpszDeviceId || !lpszKey || !*lpszKey) return CWStr();
    const size_t cchKey = wcslen(lpszKey);
    for (LPCWSTR p = lpszDeviceId; *p;) {
        while (*p == L' ') ++p;
        LPCWSTR end = wcschr(p, L';');
        const size_t cchField = end ? static_cast<size_t>(end - p) : wcslen(p);
        if (cchField >= cchKey && wcsncmp(p, lpszKey, cchKey) == 0) {
            CWStr value(p + cchKey);
            return value.Left(static_cast<int>(cchField - cchKey));
        }
        if (!end) break;
        p = end + 1;
    }
    return CWStr();
}
