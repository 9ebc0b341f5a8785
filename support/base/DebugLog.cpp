/*
 * Appends one line per call to the file named in the module flags. The three writers differ only
 * in their format and share WriteLine, which adds the prefix and opens and closes the file each
 * time.
 */
#include "DebugLog.h"

#include <cstdio>
#include <cwchar>

#include "CWStr.h"
#include "ModuleFlags.h"

namespace {

int WriteLine(const CWStr& strText) {
    const CModuleFlags& flags = ModuleFlags();
    if (!flags.bDebugLogOn) return 0;
    FILE* fp = _wfopen(flags.szDebugLogPath, L"a+");
    if (!fp) return 0;
    DWORD dwTick = GetTickCount();
    CWStr strLine;
    // The tick count is split into minutes, seconds and milliseconds: 3725042 gives 62:05.042.
    strLine.Format(L"%04X;%5u:%02u.%03u; ", GetCurrentProcessId(), dwTick / 60000, dwTick / 1000 % 60, dwTick % 1000);
    strLine += strText;
    fputws(strLine, fp);
    fclose(fp);
    return 1;
}

}  // namespace

BOOL SetDebugLog(BOOL bOn, LPCWSTR lpszPath) {
    CModuleFlags& flags = ModuleFlags();
    // Switched off first, so that a path refused below leaves the log off instead of still writing
    // to the former file.
    flags.bDebugLogOn = FALSE;
    flags.szDebugLogPath[0] = 0;
    if (!bOn) return TRUE;
    if (!lpszPath || wcslen(lpszPath) >= MAX_PATH) return FALSE;
    wcscpy(flags.szDebugLogPath, lpszPath);
    flags.bDebugLogOn = TRUE;
    return TRUE;
}

int WriteDebugLog(LPCWSTR lpszText) {
    if (!lpszText) return 0;
    CWStr strText;
    strText.Format(L"%s\n", lpszText);
    return WriteLine(strText);
}

int WriteDebugLogPair(LPCWSTR lpszText, LPCWSTR lpszText2) {
    if (!lpszText || !lpszText2) return 0;
    CWStr strText;
    strText.Format(L"%s : %s\n", lpszText, lpszText2);
    return WriteLine(strText);
}

int WriteDebugLogNumber(LPCWSTR lpszText, int nNumber) {
    if (!lpszText) return 0;
    CWStr strText;
    strText.Format(L"%s : %d\n", lpszText, nNumber);
    return WriteLine(strText);
}
