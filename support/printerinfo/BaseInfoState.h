// The module's printer information, built by the module state when the module loads
// (ModuleState.h).
#pragma once
#include "CBaseInfo.h"
#include "ModuleObject.h"

// The printer information of the last refill.
extern CBaseInfo* const pBaseInfo;

// For the module state: the printer information, to build in load order.
CModuleObjectBase& BaseInfoObject();
