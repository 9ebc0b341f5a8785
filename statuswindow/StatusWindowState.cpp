/*
 * Holds one set of window values and returns it by reference.
 */
#include "StatusWindowState.h"

#include "ModuleState.h"

namespace {
constinit CModuleValues<CStatusWindowState> s_state;
}  // namespace

CStatusWindowState& StatusWindowState() { return BuildOnFirstUse(s_state); }
