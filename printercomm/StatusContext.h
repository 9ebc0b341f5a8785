// What the status model reads of the printer information and the model settings.
#pragma once
#include <windows.h>
#include "CWStr.h"

struct StatusContextValues {
    CWStr strPrinter, strPort, strDriver, strModel, strProfile, strUtility;
    int iInkColorNum = 4;
    int iSetupUtility = 0;
    BOOL bLocalCommands = FALSE;
};
void SetStatusContext(const StatusContextValues& values);

CWStr StatusPrinterName();
CWStr StatusPortName();
CWStr StatusDriverName();
CWStr StatusModelID();
CWStr StatusProfilePath();
CWStr StatusUtilityDllName();
// The user's nation on Windows NT (-1 when none is found); 0 on other platforms.
int StatusNationCode();
int ModelInkColorCount();
int ModelSetupUtility();
// TRUE when commands reach the printer locally: its default local channel is offered with
// the command mode bits and is no network channel.
BOOL StatusLocalCommandsPossible();
