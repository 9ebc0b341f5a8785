// Loading of outside libraries without the current folder: a full path is loaded as given (its
// dependencies are looked for beside it and in the application and system folders); a bare file
// name is looked for only in the application and system folders; any other relative path is
// refused. The search flags need Windows 8, or Windows 7 with its update for safe library loading
// (KB2533623); without it every load fails with ERROR_INVALID_PARAMETER.
#pragma once
#include <windows.h>

// "X:\..." or "\\server\...".
BOOL IsFullPath(LPCWSTR lpszPath);
// A file name without any folder or drive part.
BOOL IsBareFileName(LPCWSTR lpszPath);
HMODULE LoadLibrarySafely(LPCWSTR lpszPath);

// A procedure found with GetProcAddress as the pointer type it is called through.
template <typename T>
T ProcAs(FARPROC pProc) {
    return reinterpret_cast<T>(reinterpret_cast<void (*)()>(pProc));
}
// GetProcAddress by name as the given pointer type; null when the module or name is missing.
template <typename T>
T GetProcAs(HMODULE hModule, LPCSTR lpszName) {
    return hModule ? ProcAs<T>(GetProcAddress(hModule, lpszName)) : nullptr;
}
