// The tray program's run: its log, the application object and the message loop.
#pragma once
#include <windows.h>

#include "TrayDefs.h"

// Runs the tray program with the given command line and periods; the result is the process's
// exit code.
int RunTrayProgram(HINSTANCE hInstance, LPCWSTR lpszCommandLine, const TrayTimings& timings);
