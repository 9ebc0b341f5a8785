// The module state is defined in this file, so that the module's load builds every module-wide
// object (those of the lower layers in their own storage) in the documented order and its unload
// tears them down in the reverse order.
#include "ModuleState.h"

#include <new>

#include "CTraceLog.h"
#include "SystemHelpers.h"

namespace {

// The state lives in storage of its own, so that a test can rebuild it at the same address
// (pBaseInfo and every reference into it stay valid).
alignas(CModuleState) unsigned char s_stateStorage[sizeof(CModuleState)];

CModuleState* StatePointer() { return std::launder(reinterpret_cast<CModuleState*>(s_stateStorage)); }

// Builds the state when the module loads and tears it down when it unloads.
struct ModuleStateLifetime {
    ModuleStateLifetime() { new (s_stateStorage) CModuleState; }
    ~ModuleStateLifetime() { StatePointer()->~CModuleState(); }
};

ModuleStateLifetime s_lifetime;

}  // namespace

void CModuleSlot::Close() {
    std::unique_ptr<CRootObject> pObject;
    AcquireSRWLockExclusive(&m_lock);
    m_bClosed = true;
    pObject.swap(m_pObject);
    ReleaseSRWLockExclusive(&m_lock);
}

CModuleState::CModuleState() {
    CTraceLog::ReadSwitch();
    ModelSettings.IsWinNT = IsWindowsNT();
}

// Members go in the reverse order of their declaration; the steps that free outside libraries
// run first, in the order of the unload: the driver registry holder, then the binding.
CModuleState::~CModuleState() {
    DriverRegistry.Unload();
    TqApiBinding.Close();
}

CModuleState& Module() { return *StatePointer(); }

void ResetModuleState() {
    StatePointer()->~CModuleState();
    ResetModuleFlags();
    new (s_stateStorage) CModuleState;
}
