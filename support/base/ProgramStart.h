// Starting other programs without waiting for them. The command line gives the program's
// path in double quotes, followed by its switches.
#pragma once
#include <windows.h>

// CreateProcessW on the caller's (writable) command line; both handles are closed at once.
BOOL RunProgram(LPWSTR lpszCommandLine);
// RunProgram on a copy of the command line, so a constant text may be passed.
BOOL Execute(LPCWSTR lpszCommandLine);

// TRUE when the text can stand between double quotes in a command line or a command file: it
// holds no '"', CR or LF that would end the value early or start another switch. A null text
// counts as empty.
BOOL IsQuotableValue(LPCWSTR lpszText);
