// The module state is defined in this file, so that the module's load builds every module-wide
// object of the support layers (in their own storage) in the documented order and its unload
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
    Build(CurrentDriverKeyObject());
    Build(ModelSettingsObject());
    Build(DriverDataObject());
    Build(BaseInfoObject());
    Build(TargetKeyObject());
    m_nBuiltAtLoad = m_built.size();
    CTraceLog::ReadSwitch();
    pModelSettings->IsWinNT = IsWindowsNT();
}

// The steps that free outside libraries run first, in the order of the unload: the driver
// registry holder, then the objects of the layers above (the binding of the bidirectional
// library among them); then the objects built at the load, the last built first.
CModuleState::~CModuleState() {
    DriverData().DriverRegistry.Unload();
    TearDownFirstUseObjects();
    for (CModuleObjectBase* pObject : m_built) pObject->m_bBuilt = false;
    TearDown(m_built);
}

void CModuleState::Build(CModuleObjectBase& object) {
    object.m_pfnBuild(object);
    object.m_bBuilt = true;
    m_built.push_back(&object);
}

bool CModuleState::BuildOnFirstUse(CModuleObjectBase& object) {
    CSrwLockScope lock(m_lock);
    if (!object.m_bBuilt && !m_bFirstUseTornDown) Build(object);
    return object.m_bBuilt;
}

// The objects leave the list under the lock, so that no user gets one that is being torn down;
// they are torn down outside it.
void CModuleState::TearDownFirstUseObjects() {
    std::vector<CModuleObjectBase*> objects;
    {
        CSrwLockScope lock(m_lock);
        m_bFirstUseTornDown = true;
        const auto firstUse = m_built.begin() + static_cast<std::ptrdiff_t>(m_nBuiltAtLoad);
        objects.assign(firstUse, m_built.end());
        m_built.erase(firstUse, m_built.end());
        for (CModuleObjectBase* pObject : objects) pObject->m_bBuilt = false;
    }
    TearDown(objects);
}

void CModuleState::TearDown(const std::vector<CModuleObjectBase*>& objects) {
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) (*it)->m_pfnTearDown(**it);
}

CModuleState& Module() { return *StatePointer(); }

void ResetModuleState() {
    StatePointer()->~CModuleState();
    ResetModuleFlags();
    new (s_stateStorage) CModuleState;
}
