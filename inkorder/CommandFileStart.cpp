/*
 * Writes a command text to a temporary file and starts a program with the file's path; the helpers
 * build the quoted lines of such a text and reject values that cannot be quoted.
 */
#include "CommandFileStart.h"

#include "CTempFile.h"
#include "ProgramStart.h"

BOOL StartWithCommandFile(LPCWSTR lpszProgram, const CWStr& strText, CTraceLog& log, LPCWSTR lpszLogFormat) {
    CTempFile file;
    // The extra character is the closing NUL: a text of 10 characters takes 22 bytes.
    DWORD cbText = static_cast<DWORD>((strText.GetLength() + 1) * sizeof(WCHAR));
    DWORD cbWritten = 0;
    if (!file.Write(static_cast<LPCWSTR>(strText), cbText, &cbWritten)) {
        log.Print(L"command file not written\n");
        return FALSE;
    }
    CWStr commandLine = CWStr(L"\"") + (lpszProgram ? lpszProgram : L"") + L"\" /FU \"" + file.GetPath() + L"\"";
    log.Print(lpszLogFormat, static_cast<LPCWSTR>(commandLine));
    LPWSTR pszCommandLine = commandLine.GetBuffer(commandLine.GetLength());
    BOOL bStarted = pszCommandLine && RunProgram(pszCommandLine);
    if (!bStarted) {
        // The error code is read before the file is deleted, since that call could overwrite it.
        log.Print(L"start failed : %lu\n", GetLastError());
        file.Delete();
    }
    return bStarted;
}

BOOL CheckQuotable(LPCWSTR lpszText, LPCWSTR lpszWhat, CTraceLog& log) {
    if (IsQuotableValue(lpszText)) return TRUE;
    log.Print(L"%s holds a quote or line break : skipped\n", lpszWhat);
    return FALSE;
}

CWStr CommandFileLine(LPCWSTR lpszSwitch, LPCWSTR lpszValue) { return CWStr(lpszSwitch) + L"\"" + lpszValue + L"\"\n"; }
