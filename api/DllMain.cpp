// Entry point of klvcore.dll. All module-wide objects are built before it runs; it only
// records the module handle, at a process-terminating unload marks the process so that the
// clean-ups leave outside libraries alone under the loader lock, and when a host frees the
// library gives back the C++ runtime's reserve.
#include <windows.h>

#include "ModuleState.h"
#include "RuntimeReserves.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID lpReserved) {
    if (dwReason == DLL_PROCESS_ATTACH) {
        SetOwnModuleHandle(hInstance);
        SetResourceModuleHandle(hInstance);
    } else if (dwReason == DLL_PROCESS_DETACH && lpReserved != nullptr) {
        SetProcessTerminating();
    } else if (dwReason == DLL_PROCESS_DETACH) {
        ReleaseRuntimeReserves();
    }
    return TRUE;
}
