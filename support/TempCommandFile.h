// Command files handed between the system's processes live in the temporary-files
// folder under names beginning with "Z_K". Only such files may be deleted on the word
// of a command line, a command file or a logon entry.
#pragma once
#include <windows.h>

#include <string>

// The temporary-files folder with its trailing backslash, or ".\" when the system gives none.
std::wstring GetTempFolderPath();

// TRUE when the path names an existing file (not a folder) directly in the
// temporary-files folder whose name begins with "Z_K" (letter case ignored).
BOOL IsTempCommandFile(LPCWSTR lpszPath);

// Deletes the file only when IsTempCommandFile holds; the result of DeleteFileW, else FALSE.
BOOL DeleteTempCommandFile(LPCWSTR lpszPath);
