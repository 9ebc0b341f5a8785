// Starting a driver program with a command file: the text (UTF-16 LE without byte-order mark,
// followed by one NUL) goes into a new temporary file, and the program is started with
// "<program>" /FU "<file>" without waiting. The program reads and deletes the file.
#pragma once
#include <windows.h>

#include "CTraceLog.h"
#include "CWStr.h"

// TRUE when the program was started. A file that was written is deleted again when the start
// fails, so none is left behind. The command line is logged with the given format.
BOOL StartWithCommandFile(LPCWSTR lpszProgram, const CWStr& strText, CTraceLog& log,
                          LPCWSTR lpszLogFormat = L"CmdLine = %s\n");

// One line of a command file: the switch, then the value between quotes.
CWStr CommandFileLine(LPCWSTR lpszSwitch, LPCWSTR lpszValue);

// FALSE, with a log line naming the value, when the text cannot stand between quotes in a
// command line or command file (see IsQuotableValue).
BOOL CheckQuotable(LPCWSTR lpszText, LPCWSTR lpszWhat, CTraceLog& log);
