// The library's module-wide printer information and model settings.
#pragma once
#include "CBaseInfo.h"
#include "CModelSettings.h"

extern CBaseInfo* pBaseInfo;
extern CModelSettings* pModelSettings;

// Builds the model settings and the printer information (empty, invalid), reads the trace
// switch and sets the platform flag. Runs once, while the module loads; repeated calls
// change nothing.
void InitModuleGlobals();

// Reads INKCOLORNUM (default 4), SetupUtility and CommErrDisableTime (default 0) of the
// model's section of the profile into the model settings.
void LoadModelSettings(LPCWSTR lpszModelID, LPCWSTR lpszProfile);
