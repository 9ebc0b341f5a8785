// Names of the named kernel objects (mutexes, events) that keep one dialog or operation per
// printer across processes. Such a name cannot hold a backslash.
#pragma once
#include <windows.h>

#include "CWStr.h"

// The printer name with every "\" turned into "/".
CWStr ToMutexName(LPCWSTR lpszPrinterName);
