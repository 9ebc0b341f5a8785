// The driver data layer's module-wide objects: the current driver key, the model settings
// (pModelSettings), the driver registry holder with its redirection flag, and the language
// section chosen so far for each model profile and language. The module state builds them when
// the module loads (ModuleState.h).
#pragma once
#include <windows.h>

#include "CDriverRegistryDll.h"
#include "CModelSettings.h"
#include "CWStr.h"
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

// The driver definitions key ("software\Zorva\KLV3\Driver\" + driver name) of the printer that
// the last status window or genuine-cartridge check started for; empty before the first. Each
// sets it at its start and leaves it; the dialogs of both read it (the ink-order program, the
// cartridge warning's help folder).
CWStr& CurrentDriverKey();

// For the module state: the current driver key, the model settings and the driver data objects,
// to build in load order.
CModuleObjectBase& CurrentDriverKeyObject();
CModuleObjectBase& ModelSettingsObject();
CModuleObjectBase& DriverDataObject();
