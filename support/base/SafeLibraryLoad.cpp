/*
 * Sorts a path into full, bare or neither, and picks the search flags of LoadLibraryExW from that.
 */
#include "SafeLibraryLoad.h"

#include <cwchar>

BOOL IsFullPath(LPCWSTR lpszPath) {
    if (!lpszPath) return FALSE;
    // C:\a.dll passes but C:a.dll does not, as it depends on the drive's current folder; each &&
    // stops at the NUL of a short text.
    bool drive = iswalpha(lpszPath[0]) && lpszPath[1] == L':' && lpszPath[2] == L'\\';
    bool unc = lpszPath[0] == L'\\' && lpszPath[1] == L'\\' && lpszPath[2] != L'\0';
    return drive || unc;
}

BOOL IsBareFileName(LPCWSTR lpszPath) {
    return lpszPath && *lpszPath && !wcspbrk(lpszPath, L"\\/:") && wcscmp(lpszPath, L".") != 0 &&
           wcscmp(lpszPath, L"..") != 0;
}

HMODULE LoadLibrarySafely(LPCWSTR lpszPath) {
    if (IsFullPath(lpszPath)) {
        return LoadLibraryExW(lpszPath, nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    }
    if (IsBareFileName(lpszPath)) return LoadLibraryExW(lpszPath, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}
