// Module-wide handles that strings, dialogs and images load their resources from. The exports
// lend a driver's resource and bitmap libraries for the length of a call and restore the
// defaults afterwards: resource module = own module, string module and bitmap module = none.
#pragma once
#include <windows.h>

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
