#include "SystemHelpers.h"

#include <cwchar>

BOOL IsWindowsNT() {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    return GetVersionExW(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

BOOL IsChmFile(LPCWSTR lpszPath) {
    if (!lpszPath || !*lpszPath) return FALSE;
    LPCWSTR lpszDot = wcsrchr(lpszPath, L'.');
    return lpszDot && _wcsnicmp(lpszDot, L".chm", 4) == 0;
}
