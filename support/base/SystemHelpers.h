// Small tests about the platform and file names, and the copy of a text into a buffer.
#pragma once
#include <windows.h>

// The platform is Windows NT.
BOOL IsWindowsNT();
// The text from the last '.' on begins with ".chm" (any case): an HTML Help file.
BOOL IsChmFile(LPCWSTR lpszPath);
// FindFirstFileW finds a file or folder.
BOOL IsFileExist(LPCWSTR lpszPath);
// Copies a text that fits (NUL included) into the buffer; otherwise empties it. TRUE when copied.
BOOL CopyToBuffer(LPWSTR lpszOut, DWORD cchOut, LPCWSTR lpszText);
