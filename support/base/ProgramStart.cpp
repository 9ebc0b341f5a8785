/*
 * Starts programs through CreateProcessW and checks values meant for their command lines; Execute
 * makes a writable copy and passes it to RunProgram.
 */
#include "ProgramStart.h"

#include "CTraceLog.h"
#include "CWStr.h"
#include "Owners.h"

BOOL RunProgram(LPWSTR lpszCommandLine, LPCWSTR lpszProgram, CScopedHandle* pProcess) {
    if (!lpszCommandLine) return FALSE;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.wShowWindow = SW_SHOWNORMAL;  // not used: STARTF_USESHOWWINDOW is not set
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(lpszProgram, lpszCommandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        return FALSE;
    }
    const CScopedHandle thread(pi.hThread);
    CScopedHandle process(pi.hProcess);
    // The move leaves the local owner empty, so the process handle is closed on return only when
    // pProcess is null.
    if (pProcess) *pProcess = std::move(process);
    return TRUE;
}

BOOL Execute(LPCWSTR lpszCommandLine, LPCWSTR lpszProgram) {
    CTraceLog log(L"Execute()");
    log.Print(L"Execute - %s\n", lpszCommandLine);
    CWStr strCommandLine(lpszCommandLine);
    // A buffer of its own: CreateProcessW may write into the command line.
    LPWSTR p = strCommandLine.GetBuffer(strCommandLine.GetLength());
    // An empty command line is refused here even when a program path is given.
    if (!p || !*p || !RunProgram(p, lpszProgram)) return FALSE;
    log.Print(L"success execute.\n");
    return TRUE;
}

BOOL IsQuotableValue(LPCWSTR lpszText) {
    if (!lpszText) return TRUE;
    for (LPCWSTR p = lpszText; *p; ++p) {
        if (*p == L'"' || *p == L'\r' || *p == L'\n') return FALSE;
    }
    return TRUE;
}
