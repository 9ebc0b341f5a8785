// What the status model works out of the printer information and the model settings (which it
// reads itself through pBaseInfo and pModelSettings, ModuleState.h).
#pragma once
#include <windows.h>

// The user's nation on Windows NT, 0 elsewhere and when none is found.
int StatusNationCode();
// TRUE when commands reach the printer locally: its default local channel (the port's when
// the printer has no name) is offered with the command mode bits and is no network channel.
BOOL StatusLocalCommandsPossible();
