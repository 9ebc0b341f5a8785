#include "FileVersion.h"

#include <strsafe.h>

#include <vector>

namespace {

struct Translation {
    WORD wLanguage;
    WORD wCodePage;
};

}  // namespace

BOOL GetFileVersionString(LPCWSTR lpszPath, LPWSTR lpszOut, DWORD cchOut) {
    if (!lpszOut || cchOut == 0) return FALSE;
    lpszOut[0] = L'\0';
    DWORD dwHandle = 0;
    const DWORD cbInfo = lpszPath ? GetFileVersionInfoSizeW(lpszPath, &dwHandle) : 0;
    if (cbInfo == 0) return FALSE;
    std::vector<BYTE> info(cbInfo);
    if (!GetFileVersionInfoW(lpszPath, 0, cbInfo, info.data())) return FALSE;

    Translation* pTranslation = nullptr;
    UINT cbTranslation = 0;
    if (!VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&pTranslation),
                        &cbTranslation) ||
        !pTranslation || cbTranslation < sizeof(Translation)) {
        return FALSE;
    }
    WCHAR query[80];
    if (FAILED(StringCchPrintfW(query, 80, L"\\StringFileInfo\\%04X%04X\\ProductVersion", pTranslation->wLanguage,
                                pTranslation->wCodePage))) {
        return FALSE;
    }
    LPCWSTR pValue = nullptr;
    UINT cchValue = 0;
    if (!VerQueryValueW(info.data(), query, reinterpret_cast<void**>(const_cast<LPWSTR*>(&pValue)), &cchValue) ||
        !pValue) {
        return FALSE;
    }
    // The value's length bounds the copy: a text without its NUL is not read past.
    const size_t cchCopy = cchValue < cchOut ? cchValue : cchOut - 1;
    StringCchCopyNW(lpszOut, cchOut, pValue, cchCopy);
    return TRUE;
}
