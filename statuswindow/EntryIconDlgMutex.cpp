/*
 * Builds a printer's mutex name and tests whether that mutex exists.
 */
#include "EntryIconDlgMutex.h"

#include "KernelObjectName.h"

CWStr EntryIconMutexName(LPCWSTR lpszPrinterName) {
    return CWStr(L"ENTRY_ICON_DLG_MUOBJNAME_") + ToMutexName(lpszPrinterName);
}

BOOL MultiEntryIconDlgCheck(LPCWSTR lpszPrinterName) {
    if (!lpszPrinterName || !*lpszPrinterName) return FALSE;
    HANDLE hMutex = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, EntryIconMutexName(lpszPrinterName));
    if (!hMutex) return FALSE;
    // The handle served only the test; keeping it would keep the mutex alive.
    CloseHandle(hMutex);
    return TRUE;
}
