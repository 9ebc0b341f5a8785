/*
 * Holds the module-wide values in a single constant-initialized object that the functions here
 * read and write. A lookup of the resource module falls back in two steps, from the stored
 * resource handle to the stored own handle and then to the base of the image. The string and
 * bitmap handles come back as stored, null included, so their callers must expect null.
 */
#include "ModuleFlags.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {
constinit CModuleFlags s_flags;
}  // namespace

CModuleFlags& ModuleFlags() { return s_flags; }

void ResetModuleFlags() {
    // The own module, the host kind and the trace settings keep their values here.
    s_flags.hResourceModule.store(nullptr);
    s_flags.hStringModule.store(nullptr);
    s_flags.hBitmapModule.store(nullptr);
    s_flags.bProcessTerminating.store(false);
}

HMODULE GetOwnModuleHandle() {
    HMODULE h = s_flags.hOwnModule.load();
    // A module handle is the address its image is loaded at, which is where the linker places
    // __ImageBase.
    return h ? h : reinterpret_cast<HMODULE>(&__ImageBase);
}

void SetOwnModuleHandle(HMODULE hModule) { s_flags.hOwnModule.store(hModule); }

HMODULE GetResourceModuleHandle() {
    HMODULE h = s_flags.hResourceModule.load();
    return h ? h : GetOwnModuleHandle();
}

void SetResourceModuleHandle(HMODULE hModule) { s_flags.hResourceModule.store(hModule); }

HMODULE GetStringModuleHandle() { return s_flags.hStringModule.load(); }

void SetStringModuleHandle(HMODULE hModule) { s_flags.hStringModule.store(hModule); }

HMODULE GetBitmapModuleHandle() { return s_flags.hBitmapModule.load(); }

void SetBitmapModuleHandle(HMODULE hModule) { s_flags.hBitmapModule.store(hModule); }

void LendResourceModules(HMODULE hResource, HMODULE hBitmap) {
    SetResourceModuleHandle(hResource);
    SetStringModuleHandle(hResource);
    SetBitmapModuleHandle(hBitmap);
}

void RestoreResourceModules() {
    SetResourceModuleHandle(nullptr);
    SetStringModuleHandle(nullptr);
    SetBitmapModuleHandle(nullptr);
}

BOOL IsProcessTerminating() { return s_flags.bProcessTerminating.load() ? TRUE : FALSE; }

void SetProcessTerminating() { s_flags.bProcessTerminating.store(true); }

void SetSupportHost(SupportHost host) { s_flags.host = host; }

bool IsTrayProgramHost() { return s_flags.host == SupportHost::TrayProgram; }
