// The module state is defined in this file, so that the module's load builds every module-wide
// object (those of the lower layers in their own storage) in the documented order and its unload
// tears them down in the reverse order.
#include "ModuleState.h"

#include <new>

#include "CTraceLog.h"
#include "SrwLockScope.h"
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

CModuleState::CModuleState() {
    CTraceLog::ReadSwitch();
    ModelSettings.IsWinNT = IsWindowsNT();
}

// Members go in the reverse order of their declaration; the steps that free outside libraries
// run first, in the order of the unload: the driver registry holder, then the parts of the layers
// above (the binding of the bidirectional library among them).
CModuleState::~CModuleState() {
    DriverRegistry.Unload();
    TearDownParts();
}

bool CModuleState::BuildPart(CUpperPart& part) {
    CSrwLockScope lock(m_partsLock);
    if (!part.m_bBuilt && !m_bPartsTornDown) {
        part.m_pfnBuild(part);
        part.m_bBuilt = true;
        m_parts.push_back(&part);
    }
    return part.m_bBuilt;
}

// The parts leave the list under the lock, so that no user gets one that is being torn down; they
// are torn down outside it.
void CModuleState::TearDownParts() {
    std::vector<CUpperPart*> parts;
    {
        CSrwLockScope lock(m_partsLock);
        m_bPartsTornDown = true;
        parts.swap(m_parts);
        for (CUpperPart* pPart : parts) pPart->m_bBuilt = false;
    }
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) (*it)->m_pfnTearDown(**it);
}

CModuleState& Module() { return *StatePointer(); }

void ResetModuleState() {
    StatePointer()->~CModuleState();
    ResetModuleFlags();
    new (s_stateStorage) CModuleState;
}
