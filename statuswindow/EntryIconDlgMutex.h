// The named mutex that keeps one icon entry question per printer across processes
// ("ENTRY_ICON_DLG_MUOBJNAME_" + the printer name).
#pragma once
#include <windows.h>
#include "CWStr.h"

CWStr EntryIconMutexName(LPCWSTR lpszPrinterName);
// TRUE when the printer's icon entry question is open (its mutex exists); FALSE for an empty name.
BOOL MultiEntryIconDlgCheck(LPCWSTR lpszPrinterName);
