#include "DriverDataState.h"

namespace {
CModuleStorage<CDriverDataState> s_storage;
}  // namespace

CModuleStorage<CDriverDataState>& DriverDataStorage() { return s_storage; }

CDriverDataState& DriverData() { return s_storage.Get(); }

constinit CModelSettings* const pModelSettings = &s_storage.Get().ModelSettings;
