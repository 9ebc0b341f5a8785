/*
 * Keeps the one static CBaseInfo and hands out its address.
 */
#include "BaseInfoState.h"

namespace {
constinit CModuleObject<CBaseInfo> s_baseInfo;
}  // namespace

constinit CBaseInfo* const pBaseInfo = s_baseInfo.Address();

CModuleObjectBase& BaseInfoObject() { return s_baseInfo; }
