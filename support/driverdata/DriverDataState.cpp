/*
 * Holds the storage of the layer's shared objects and hands out references to it. The addresses
 * are fixed by constant initialisation, but the objects may be used only once the module state has
 * built them.
 */
#include "DriverDataState.h"

namespace {
constinit CModuleObject<CWStr> s_currentDriverKey;
constinit CModuleObject<CModelSettings> s_modelSettings;
constinit CModuleObject<CDriverDataState> s_driverData;
}  // namespace

constinit CModelSettings* const pModelSettings = s_modelSettings.Address();

CDriverDataState& DriverData() { return *s_driverData.Address(); }

CWStr& CurrentDriverKey() { return *s_currentDriverKey.Address(); }

CModuleObjectBase& CurrentDriverKeyObject() { return s_currentDriverKey; }

CModuleObjectBase& ModelSettingsObject() { return s_modelSettings; }

CModuleObjectBase& DriverDataObject() { return s_driverData; }
