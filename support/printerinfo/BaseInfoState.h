// The module's printer information, built by the module state when the module loads
// (ModuleState.h).
#pragma once
#include "CBaseInfo.h"
#include "ModuleStorage.h"

CModuleStorage<CBaseInfo>& BaseInfoStorage();

// The printer information of the last refill.
extern CBaseInfo* const pBaseInfo;
