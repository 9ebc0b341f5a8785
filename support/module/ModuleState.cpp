// Every module-wide object of the module is defined in this file, so that the module's load
// builds them in the documented order and its unload tears them down in the reverse order.
#include "ModuleState.h"

#include <new>

#include "CTraceLog.h"
#include "SystemHelpers.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

constinit CModuleFlags s_flags;

// The state lives in storage of its own, so that a test can rebuild it at the same address
// (pBaseInfo and every reference into it stay valid).
alignas(CModuleState) unsigned char s_stateStorage[sizeof(CModuleState)];

CModuleState* StatePointer() { return std::launder(reinterpret_cast<CModuleState*>(s_stateStorage)); }

// Builds the state when the module loads and tears it down when it unloads.
struct ModuleStateLifetime {
    ModuleStateLifetime() { new (s_stateStorage) CModuleState; }
    ~ModuleStateLifetime() { StatePointer()->~CModuleState(); }
};

}  // namespace

CBaseInfo* const pBaseInfo = &StatePointer()->BaseInfo;
CModelSettings* const pModelSettings = &StatePointer()->ModelSettings;

namespace {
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
    s_flags.hResourceModule.store(nullptr);
    s_flags.hStringModule.store(nullptr);
    s_flags.hBitmapModule.store(nullptr);
    s_flags.bProcessTerminating.store(false);
    new (s_stateStorage) CModuleState;
}

CModuleFlags& ModuleFlags() { return s_flags; }

HMODULE GetOwnModuleHandle() {
    HMODULE h = s_flags.hOwnModule.load();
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
