// Starting other programs without waiting for them. The command line gives the program's
// path in double quotes, followed by its switches.
#pragma once
#include <windows.h>

#include "Owners.h"

// CreateProcessW on the caller's (writable) command line; the thread's handle is closed at
// once, the process's too unless pProcess is given to keep it (for a wait on its end). With a
// program path the program is started from that file (the command line is then only handed to
// it); without one CreateProcessW finds it from the command line.
BOOL RunProgram(LPWSTR lpszCommandLine, LPCWSTR lpszProgram = nullptr, CScopedHandle* pProcess = nullptr);
// RunProgram on a copy of the command line, so a constant text may be passed.
BOOL Execute(LPCWSTR lpszCommandLine, LPCWSTR lpszProgram = nullptr);

// TRUE when the text can stand between double quotes in a command line or a command file: it
// holds no '"', CR or LF that would end the value early or start another switch. A null text
// counts as empty.
BOOL IsQuotableValue(LPCWSTR lpszText);
