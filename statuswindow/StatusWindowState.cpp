#include "StatusWindowState.h"

#include "ModuleState.h"

namespace {
constinit CUpperValues<CStatusWindowState> s_state;
}  // namespace

CStatusWindowState& StatusWindowState() { return s_state.Get(); }
