// Names of the named kernel objects (mutexes, events) that keep one dialog or operation per
// printer across processes. Such a name cannot hold a backslash.
#pragma once
#include <windows.h>

#include "CWStr.h"

// The printer name with every "\" turned into "/".
CWStr ToMutexName(LPCWSTR lpszPrinterName);
// The prefix followed by the printer name in that form; empty when the whole name does not fit
// MAX_PATH characters (NUL included).
CWStr PrinterObjectName(LPCWSTR lpszPrefix, LPCWSTR lpszPrinterName);
// TRUE when a mutex of the name exists in any process (it opens with full access).
BOOL NamedMutexExists(LPCWSTR lpszName);
// TRUE when a file mapping of the name exists in any process (it opens with full access).
BOOL NamedMappingExists(LPCWSTR lpszName);
