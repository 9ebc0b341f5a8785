// Module-wide values with constant defaults, valid before any constructor runs: the module
// handles, the terminating flag, the trace switch, the host kind and the line log. The objects
// built when the module loads are held by the module state (ModuleState.h).
#pragma once
#include <windows.h>

#include <atomic>

#include "SupportHost.h"

struct CModuleFlags {
    std::atomic<HMODULE> hOwnModule{nullptr};       // null: the module that holds this code
    std::atomic<HMODULE> hResourceModule{nullptr};  // null: the own module
    std::atomic<HMODULE> hStringModule{nullptr};
    std::atomic<HMODULE> hBitmapModule{nullptr};
    std::atomic<bool> bProcessTerminating{false};
    std::atomic<BOOL> bTraceOn{FALSE};
    std::atomic<LONG> nTraceIndent{0};  // trace scopes open in all threads together
    SupportHost host = SupportHost::Library;
    BOOL bDebugLogOn = FALSE;
    wchar_t szDebugLogPath[MAX_PATH] = {};
};
CModuleFlags& ModuleFlags();
// Puts the resource, string and bitmap modules and the terminating flag back to their defaults,
// as a fresh load has them: for tests (ResetModuleState).
void ResetModuleFlags();

// The module this code is linked into (klvcore.dll, klvtray.exe or a test program), set by
// DllMain; until then the module that holds this code.
HMODULE GetOwnModuleHandle();
void SetOwnModuleHandle(HMODULE hModule);

// Dialog templates, strings and images; the own module outside export calls (null sets it back).
HMODULE GetResourceModuleHandle();
void SetResourceModuleHandle(HMODULE hModule);

// The current string module of CWStr::LoadString; null outside export calls.
HMODULE GetStringModuleHandle();
void SetStringModuleHandle(HMODULE hModule);

// Images: the bitmap library when set, else the resource module; null outside export calls.
HMODULE GetBitmapModuleHandle();
void SetBitmapModuleHandle(HMODULE hModule);

// Makes a loaded resource library the resource and string module, and a bitmap library (may be
// null) the bitmap module.
void LendResourceModules(HMODULE hResource, HMODULE hBitmap);
// Puts back the defaults: resource module = own module, string and bitmap module = null.
void RestoreResourceModules();

// TRUE once the process is terminating (the module's unload came with a non-null reserved
// argument). Clean-ups then leave outside libraries alone: calling into them or freeing them
// under the loader lock, after their threads are gone, can hang or crash the exit.
BOOL IsProcessTerminating();
void SetProcessTerminating();
