// The simple line log: one time-stamped ANSI text line per call, appended to a file. The tray
// program switches it on and names the file; elsewhere it stays off and writes nothing.
#pragma once
#include <windows.h>

// Switches the log on with the given file (at most MAX_PATH - 1 characters), or off.
// FALSE when the path does not fit (the log is then off).
BOOL SetDebugLog(BOOL bOn, LPCWSTR lpszPath);

// "%s\n", "%s : %s\n" and "%s : %d\n" after the process id and tick-time prefix. 1 when a
// line was written; 0 when the log is off, a text is null or the file does not open.
int WriteDebugLog(LPCWSTR lpszText);
int WriteDebugLogPair(LPCWSTR lpszText, LPCWSTR lpszText2);
int WriteDebugLogNumber(LPCWSTR lpszText, int nNumber);
