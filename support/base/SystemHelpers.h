// Small tests about the platform and file names.
#pragma once
#include <windows.h>

// The platform is Windows NT.
BOOL IsWindowsNT();
// The text from the last '.' on begins with ".chm" (any case): an HTML Help file.
BOOL IsChmFile(LPCWSTR lpszPath);
