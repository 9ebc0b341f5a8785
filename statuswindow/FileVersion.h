// Version information of files on disk.
#pragma once
#include <windows.h>

#include <cstddef>

// The file's "ProductVersion" of its first translation into lpszOut (cchOut characters, cut to
// fit); FALSE with lpszOut empty when the file has none.
BOOL GetFileVersionString(LPCWSTR lpszPath, LPWSTR lpszOut, DWORD cchOut = MAX_PATH);

// The same from a version block of cbInfo bytes as GetFileVersionInfoW filled it. The block's
// own lengths are not trusted: a block with a node that leaves its parent or the cbInfo bytes
// gives FALSE, whatever the values point to must lie inside the cbInfo bytes, and the text is
// cut at their end.
BOOL GetVersionBlockString(const BYTE* pInfo, size_t cbInfo, LPWSTR lpszOut, DWORD cchOut);
