/*
 * Reads single INI values and treats an overlong one as absent, so callers never work with a
 * truncated name.
 */
#include "DriverDataFile.h"

#include <vector>

CWStr ReadIniValue(LPCWSTR lpszFile, LPCWSTR lpszSection, LPCWSTR lpszKey, DWORD cchMax) {
    if (!lpszFile || !*lpszFile || !lpszSection || !lpszKey || cchMax == 0) return CWStr();
    // Two spare characters tell a value that fits from one that was cut.
    std::vector<WCHAR> buffer(cchMax + 2, L'\0');
    // With cchMax 260 the buffer holds 262: a cut value reports 261 and is refused.
    DWORD length =
        GetPrivateProfileStringW(lpszSection, lpszKey, L"", buffer.data(), static_cast<DWORD>(buffer.size()), lpszFile);
    if (length == 0 || length > cchMax) return CWStr();
    return CWStr(buffer.data());
}

CWStr ReadDriverDataValue(LPCWSTR lpszDataFile, LPCWSTR lpszKey, DWORD cchMax) {
    return ReadIniValue(lpszDataFile, kDriverInfoSection, lpszKey, cchMax);
}
