// The driver data layer's module-wide objects: the model settings (pModelSettings), the driver
// registry holder with its redirection flag, and the language section chosen so far for each
// model profile and language. The module state builds them when the module loads (ModuleState.h).
#pragma once
#include <windows.h>

#include "CDriverRegistryDll.h"
#include "CModelSettings.h"
#include "LanguageSectionCache.h"
#include "ModuleObject.h"

struct CDriverDataState {
    // The holder comes before the printer information, which switches the redirection off at
    // its end; its clean-up runs at its own place in the unload (~CModuleState).
    CDriverRegistryDll DriverRegistry;
    BOOL bDriverRegistryEnabled = FALSE;
    CLanguageSectionCache LanguageSections;
};

// The module's driver data objects.
CDriverDataState& DriverData();

// For the module state: the model settings and the driver data objects, to build in load order.
CModuleObjectBase& ModelSettingsObject();
CModuleObjectBase& DriverDataObject();
