// The one home of the module-wide state: everything that outlives a single export call, for
// klvcore.dll, the tray program and the test programs alike (one instance per module). It is
// kept in two ways:
// - Constant flags, ModuleFlags() (ModuleFlags.h): handles and switches that hold their defaults
//   before any constructor runs (module handles, the terminating flag, the trace switch, the host
//   kind, the line log). The seams that tests set beside the code they change (the progress
//   loader's spooler probe, the status sound's player) are constant values of the same kind.
// - Ordered objects, Module(): objects built in one order and torn down in the reverse order.
//   When the module loads:
//     1. the current driver key (CurrentDriverKey())
//     2. the model settings, the driver data and the printer information (pModelSettings,
//        DriverData(), pBaseInfo); the monitoring key record (TargetKeyState()); the trace
//        switch is read and the platform flag set
//   and then, each on its first use, the module objects of the layers above (BuildOnFirstUse:
//   the binding of the bidirectional library, the polling session's record, the values of the
//   windows). When the module unloads, the driver registry holder's clean-up runs first (unbind
//   both tables, free the library), then the objects are torn down, the last built first.
//   Each object lives in its layer's storage (ModuleObject.h) and is reached there by one name;
//   the module state holds only its place in the order.
//
// A test gets a fresh state with ResetModuleState().
#pragma once
#include <windows.h>

#include <memory>
#include <vector>

#include "BaseInfoState.h"
#include "DriverDataState.h"
#include "ModuleFlags.h"
#include "ModuleObject.h"
#include "TargetKeyState.h"

class CModuleState {
public:
    CModuleState();
    ~CModuleState();
    CModuleState(const CModuleState&) = delete;
    CModuleState& operator=(const CModuleState&) = delete;

    // Builds an object of a layer above when it is not built and the objects built on first use
    // were not torn down; whether it stands.
    bool BuildOnFirstUse(CModuleObjectBase& object);
    // Tears the objects built on first use down, the last built first; none is built again.
    void TearDownFirstUseObjects();

private:
    void Build(CModuleObjectBase& object);
    // Tears the objects down, the last first.
    static void TearDown(const std::vector<CModuleObjectBase*>& objects);

    SRWLOCK m_lock = SRWLOCK_INIT;
    // The objects built, in their order; the first m_nBuiltAtLoad when the module loaded.
    std::vector<CModuleObjectBase*> m_built;
    size_t m_nBuiltAtLoad = 0;
    bool m_bFirstUseTornDown = false;
};

// The module's state; built before anything of the module runs.
CModuleState& Module();
// Tears the state down as an unload does and builds it again as a load does: for tests.
// The module handles go back to their defaults and the process is no longer terminating.
void ResetModuleState();

// A module object of a layer above, built on its first use; null once the module state has torn
// it down.
template <class T>
T* BuildOnFirstUse(CModuleObject<T>& object) {
    return Module().BuildOnFirstUse(object) ? object.Address() : nullptr;
}

// Module values of a layer above, entered into the order on their first use; after the tear-down
// they keep their defaults.
template <class T>
T& BuildOnFirstUse(CModuleValues<T>& values) {
    Module().BuildOnFirstUse(values);
    return values.Values();
}
