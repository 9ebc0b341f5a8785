// The library's trace log: indented, time-stamped UTF-16 lines in one file shared by every
// process, written only while the trace switch is on. One CTraceLog per open scope, on the
// stack of the function that opened it:
//     CTraceLog log(L"CBaseInfo::SetPrinterInformation");
//     log.Print(L"printer %s\n", lpszPrinter);
#pragma once
#include <windows.h>

#include "CWStr.h"

class CTraceLog {
public:
    // Writes an empty line, "---" and the scope name (when given), then indents the lines
    // written while this scope lives by two more blanks.
    explicit CTraceLog(LPCWSTR lpszScope = nullptr);
    // Removes the indent; writes nothing.
    ~CTraceLog();
    CTraceLog(const CTraceLog&) = delete;
    CTraceLog& operator=(const CTraceLog&) = delete;

    // One line from a printf-style format (Windows meaning of %s); texts end in "\n".
    void Print(LPCWSTR lpszFormat, ...);
    // One line: the caption followed by the bytes as blank-separated hexadecimal pairs.
    void Dump(const void* pData, int nLength, LPCWSTR lpszCaption);

    // The switch is read once while the module loads: on when the current user's key
    // "Software\Zorva\KLV3" holds a non-zero DWORD value "log". Returns the new state.
    static BOOL ReadSwitch();
    static void SetSwitch(BOOL bOn);
    static BOOL IsSwitchOn();
    // "\Zorva\KLV3\KLV4.LOG" under the common application-data folder, else "C:\KLV4.LOG".
    static CWStr GetLogPath();

private:
    void WriteLine(const CWStr& strText) const;

    CWStr m_strPath;  // empty while tracing is off
    DWORD m_dwProcessId = 0;
    DWORD m_dwThreadId = 0;
};
