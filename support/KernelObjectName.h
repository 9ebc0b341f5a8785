// Names of kernel objects (mutexes, events, semaphores, mappings) built from a printer name.
// Such a name cannot hold a backslash, so every backslash of the printer name (as in a network
// printer's "\\server\printer") becomes a slash.
#pragma once
#include <windows.h>

#include "CWStr.h"

// lpszPrefix followed by the printer name with '\' turned into '/'; empty when the whole name
// does not fit MAX_PATH characters (NUL included).
CWStr PrinterObjectName(LPCWSTR lpszPrefix, LPCWSTR lpszPrinter);
