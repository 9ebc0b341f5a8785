// Version information of files on disk.
#pragma once
#include <windows.h>

// The file's "ProductVersion" of its first translation into lpszOut (cchOut characters, cut to
// fit); FALSE with lpszOut empty when the file has none.
BOOL GetFileVersionString(LPCWSTR lpszPath, LPWSTR lpszOut, DWORD cchOut = MAX_PATH);
