// The status window's module-wide values, module values of the module state (ModuleState.h): one
// status window runs per process, and these values are used without locks.
#pragma once
#include <windows.h>

class CDetail;

struct CStatusWindowState {
    // The status window while PrStartView runs it; null otherwise.
    CDetail* CurrentDetail = nullptr;
    // The status number of the status window's last condition check (0 at load).
    int LastStatusNo = 0;
    // Set while a double-sided printing prompt is shown.
    BOOL bDoubleSidedPrompt = FALSE;
};

// The module's status window values.
CStatusWindowState& StatusWindowState();
