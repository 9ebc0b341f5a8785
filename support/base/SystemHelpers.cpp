/*
 * Answers small questions about the system and paths, and copies text into fixed buffers.
 */
#include "SystemHelpers.h"

#include <strsafe.h>

#include <cwchar>

#include "Owners.h"

BOOL IsWindowsNT() {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    return GetVersionExW(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

BOOL IsChmFile(LPCWSTR lpszPath) {
    if (!lpszPath || !*lpszPath) return FALSE;
    LPCWSTR lpszDot = wcsrchr(lpszPath, L'.');
    // Four characters from the last dot are compared, so a.CHM and a.chm::/start pass while
    // a.chm::/start.htm fails.
    return lpszDot && _wcsnicmp(lpszDot, L".chm", 4) == 0;
}

BOOL CopyToBuffer(LPWSTR lpszOut, DWORD cchOut, LPCWSTR lpszText) {
    if (!lpszOut || cchOut == 0) return FALSE;
    // FAILED covers truncation as well, so abcd copied into a buffer of four leaves it empty.
    if (!lpszText || FAILED(StringCchCopyW(lpszOut, cchOut, lpszText))) {
        lpszOut[0] = L'\0';
        return FALSE;
    }
    return TRUE;
}

BOOL IsFileExist(LPCWSTR lpszPath) {
    if (!lpszPath || !*lpszPath) return FALSE;
    WIN32_FIND_DATAW data;
    // A folder, or a wildcard pattern with a match, counts too.
    return CFindHandle(FindFirstFileW(lpszPath, &data)).IsValid();
}
