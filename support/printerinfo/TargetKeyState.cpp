/*
 * One static holder backs both accessors: the record itself and the object that builds it.
 */
#include "TargetKeyState.h"

namespace {
constinit CModuleObject<CTargetKeyState> s_targetKeys;
}  // namespace

CTargetKeyState& TargetKeyState() { return *s_targetKeys.Address(); }

CModuleObjectBase& TargetKeyObject() { return s_targetKeys; }
