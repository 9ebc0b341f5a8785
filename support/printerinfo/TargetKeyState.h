// The module's record of the monitoring keys, built by the module state when the module loads
// (ModuleState.h).
#pragma once
#include <windows.h>

#include "ModuleObject.h"
#include "TargetKeyCache.h"

struct CTargetKeyState {
    // Set while a model library fills a monitoring key with its defaults: the refill it runs
    // first must not start another fill.
    BOOL bFillingTargetKeyDefaults = FALSE;
    // The monitoring keys found so far, by printer (or port) name.
    CTargetKeyCache TargetKeys;
};

// The module's monitoring key record.
CTargetKeyState& TargetKeyState();

// For the module state: the monitoring key record, to build in load order.
CModuleObjectBase& TargetKeyObject();
