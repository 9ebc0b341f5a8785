#include "TargetKeyState.h"

namespace {
CModuleStorage<CTargetKeyState> s_storage;
}  // namespace

CModuleStorage<CTargetKeyState>& TargetKeyStorage() { return s_storage; }

CTargetKeyState& TargetKeyState() { return s_storage.Get(); }
