/*
 * Keeps the module handles and the terminating flag in atomics that other code reads through small
 * accessors. The resource module falls back to the own module, and that to the module containing
 * this code; the string and bitmap modules have no fallback and may be null.
 */
#include "ModuleState.h"

#include <atomic>

// The linker places this symbol at the module's load address, which is also its HMODULE.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

HMODULE ThisModule() { return reinterpret_cast<HMODULE>(&__ImageBase); }

// Constant-initialised, so they hold their defaults before any constructor runs.
std::atomic<HMODULE> g_hOwnModule{nullptr};       // null: ThisModule()
std::atomic<HMODULE> g_hResourceModule{nullptr};  // null: the own module
std::atomic<HMODULE> g_hStringModule{nullptr};
std::atomic<HMODULE> g_hBitmapModule{nullptr};

}  // namespace

HMODULE GetOwnModuleHandle() {
    HMODULE h = g_hOwnModule.load();
    return h ? h : ThisModule();
}

void SetOwnModuleHandle(HMODULE hModule) { g_hOwnModule.store(hModule); }

HMODULE GetResourceModuleHandle() {
    HMODULE h = g_hResourceModule.load();
    return h ? h : GetOwnModuleHandle();
}

void SetResourceModuleHandle(HMODULE hModule) { g_hResourceModule.store(hModule); }

HMODULE GetStringModuleHandle() { return g_hStringModule.load(); }

void SetStringModuleHandle(HMODULE hModule) { g_hStringModule.store(hModule); }

HMODULE GetBitmapModuleHandle() { return g_hBitmapModule.load(); }

void SetBitmapModuleHandle(HMODULE hModule) { g_hBitmapModule.store(hModule); }

// Three separate stores, so another thread may briefly see a mix of old and new modules.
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

namespace {
std::atomic<bool> g_bProcessTerminating{false};
}  // namespace

BOOL IsProcessTerminating() { return g_bProcessTerminating.load() ? TRUE : FALSE; }

// One-way: nothing here clears the flag again.
void SetProcessTerminating() { g_bProcessTerminating.store(true); }
