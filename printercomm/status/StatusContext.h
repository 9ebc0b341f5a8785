// What the status model reads of the printer information and the model settings (module
// globals, which may not be built in a program that only links this library).
#pragma once
#include <windows.h>
#include "CWStr.h"

CWStr StatusPrinterName();
CWStr StatusDriverName();
CWStr StatusModelID();
CWStr StatusProfilePath();
CWStr StatusUtilityDllName();
// The user's nation on Windows NT, 0 elsewhere and when none is found.
int StatusNationCode();
// INKCOLORNUM of the model settings (4 before they are read).
int ModelInkColorCount();
int ModelSetupUtility();
// TRUE when commands reach the printer locally: its default local channel (the port's when
// the printer has no name) is offered with the command mode bits and is no network channel.
BOOL StatusLocalCommandsPossible();
