#include "FileVersion.h"

#include <strsafe.h>

#include <algorithm>
#include <vector>

namespace {

struct Translation {
    WORD wLanguage;
    WORD wCodePage;
};

// VerQueryValueW of the block; the value's address and the bytes from it to the block's end,
// or null when the query fails or the address lies outside the block.
const BYTE* QueryInside(const BYTE* pInfo, size_t cbInfo, LPCWSTR lpszQuery, UINT* puLength, size_t* pcbLeft) {
    void* pValue = nullptr;
    if (!VerQueryValueW(pInfo, lpszQuery, &pValue, puLength) || !pValue) return nullptr;
    const BYTE* pBytes = static_cast<const BYTE*>(pValue);
    if (pBytes < pInfo || pBytes >= pInfo + cbInfo) return nullptr;
    *pcbLeft = static_cast<size_t>(pInfo + cbInfo - pBytes);
    return pBytes;
}

}  // namespace

BOOL GetVersionBlockString(const BYTE* pInfo, size_t cbInfo, LPWSTR lpszOut, DWORD cchOut) {
    if (!lpszOut || cchOut == 0) return FALSE;
    lpszOut[0] = L'\0';
    if (!pInfo || cbInfo == 0) return FALSE;
    UINT cbTranslation = 0;
    size_t cbLeft = 0;
    const BYTE* pTranslation = QueryInside(pInfo, cbInfo, L"\\VarFileInfo\\Translation", &cbTranslation, &cbLeft);
    if (!pTranslation || cbTranslation < sizeof(Translation) || cbLeft < sizeof(Translation)) return FALSE;
    Translation first;
    CopyMemory(&first, pTranslation, sizeof first);
    WCHAR query[80];
    if (FAILED(StringCchPrintfW(query, 80, L"\\StringFileInfo\\%04X%04X\\ProductVersion", first.wLanguage,
                                first.wCodePage))) {
        return FALSE;
    }
    UINT cchValue = 0;
    const BYTE* pValue = QueryInside(pInfo, cbInfo, query, &cchValue, &cbLeft);
    if (!pValue) return FALSE;
    // The copy ends at the value's NUL, its stated length, the block's end or the output's room.
    const size_t cchCopy = std::min({static_cast<size_t>(cchValue), cbLeft / sizeof(WCHAR), size_t{cchOut} - 1});
    StringCchCopyNW(lpszOut, cchOut, reinterpret_cast<LPCWSTR>(pValue), cchCopy);
    return TRUE;
}

BOOL GetFileVersionString(LPCWSTR lpszPath, LPWSTR lpszOut, DWORD cchOut) {
    if (!lpszOut || cchOut == 0) return FALSE;
    lpszOut[0] = L'\0';
    DWORD dwHandle = 0;
    const DWORD cbInfo = lpszPath ? GetFileVersionInfoSizeW(lpszPath, &dwHandle) : 0;
    if (cbInfo == 0) return FALSE;
    std::vector<BYTE> info(cbInfo);
    if (!GetFileVersionInfoW(lpszPath, 0, cbInfo, info.data())) return FALSE;
    return GetVersionBlockString(info.data(), info.size(), lpszOut, cchOut);
}
