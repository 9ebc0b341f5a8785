// Names of kernel objects (events, mutexes, mappings) built from a printer name. A name with a
// backslash is refused by the object manager, so every backslash (a network printer's
// "\\server\printer") becomes a slash.
#pragma once
#include <windows.h>
#include "CWStr.h"

// Prefix followed by the name, backslashes turned into slashes; empty when no memory.
CWStr KernelObjectName(LPCWSTR lpszPrefix, LPCWSTR lpszName);
