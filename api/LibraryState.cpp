// The library's module-wide objects. They are defined in this one file so that the host's
// load builds them in this order and the unload tears them down in the reverse order:
// the current driver key; the model settings and printer information (with the trace switch);
// the binding of the bidirectional library; the clean-up of the driver registry holder; the
// package popup's key path. DllMain runs after all of them.
#include "LibraryState.h"

#include "CDriverRegistryDll.h"
#include "CTqApiBase.h"
#include "ModuleGlobals.h"
#include "ModuleState.h"

CWStr CurrentDriverKey;

namespace {

struct ModuleGlobalsOwner {
    ModuleGlobalsOwner() { InitModuleGlobals(); }
} s_ModuleGlobals;

CTqApiBase s_TqApiBase;

// The holder itself needs no construction; its clean-up unbinds both procedure tables and
// frees the registry library before the binding and the printer information go.
struct DriverRegistryCleanup {
    ~DriverRegistryCleanup() {
        if (!IsProcessTerminating()) DriverRegistryDll().Unload();
    }
} s_DriverRegistryCleanup;

}  // namespace

CWStr PackagePopupKeyPath;
std::unique_ptr<MonitorBuffer> pMonitorBuffer;

CTqApiBase& TqApiBinding() { return s_TqApiBase; }
