/*
 * Walks the device ID field by field and returns the text behind the first field that starts with
 * the key.
 */
#include "DeviceIdField.h"
#include <cwchar>

CWStr GetDeviceIdField(LPCWSTR lpszDeviceId, LPCWSTR lpszKey, DeviceIdFieldEnd end) {
    if (!lpszDeviceId || !lpszKey || !*lpszKey) return CWStr();
    const size_t cchKey = wcslen(lpszKey);
    for (LPCWSTR p = lpszDeviceId; *p;) {
        while (*p == L' ') ++p;
        LPCWSTR semicolon = wcschr(p, L';');
        const size_t cchField = semicolon ? static_cast<size_t>(semicolon - p) : wcslen(p);
        if (cchField >= cchKey && wcsncmp(p, lpszKey, cchKey) == 0) {
            if (!semicolon && end == DeviceIdFieldEnd::Semicolon) return CWStr();
            CWStr value(p + cchKey);
            // The copy runs to the end of the text, so later fields are cut off: "MDL:KSI-100" has
            // 11 characters, the key "MDL:" 4, which leaves 7.
            return value.Left(static_cast<int>(cchField - cchKey));
        }
        if (!semicolon) break;
        p = semicolon + 1;
    }
    return CWStr();
}
