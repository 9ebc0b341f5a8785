// Loading the bidirectional library's file. A full path is loaded as it is; a bare file name
// only from the program's folder, the system folder and the folders the program added with
// AddDllDirectory, never from the current folder or the PATH. A relative path is refused.
#pragma once
#include <windows.h>

HMODULE LoadTqApiLibrary(LPCWSTR lpszFile);
