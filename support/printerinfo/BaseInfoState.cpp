#include "BaseInfoState.h"

namespace {
CModuleStorage<CBaseInfo> s_storage;
}  // namespace

CModuleStorage<CBaseInfo>& BaseInfoStorage() { return s_storage; }

constinit CBaseInfo* const pBaseInfo = &s_storage.Get();
