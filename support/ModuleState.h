// The one home of the module-wide state: everything that outlives a single export call, for
// klvcore.dll, the tray program and the test programs alike (one instance per module).
//
// Two parts, both defined in ModuleState.cpp:
// - ModuleFlags(): handles and switches that hold their defaults before any constructor runs
//   (module handles, the terminating flag, the trace switch, the host kind, the line log).
// - Module(): the objects built when the module loads, in this order, and torn down in the
//   reverse order when it unloads:
//     1. CurrentDriverKey
//     2. ModelSettings and BaseInfo (pModelSettings, pBaseInfo); the trace switch is read and
//        the platform flag set; no monitor record
//     3. the binding of the bidirectional library (TqApiBinding, printercomm's CTqApiBase,
//        built on its first use)
//     4. the driver registry holder (its clean-up: unbind both tables, free the library)
//   and the status window's values (CurrentDetail, LastStatusNo, bDoubleSidedPrompt).
//
// A test gets a fresh state with ResetModuleState() (or klvtest::FreshModuleState).
#pragma once
#include <windows.h>

#include <atomic>
#include <memory>

#include "CBaseInfo.h"
#include "CDriverRegistryDll.h"
#include "CModelSettings.h"
#include "CRootObject.h"
#include "CWStr.h"
#include "LanguageSectionCache.h"
#include "MonitorBuffer.h"
#include "SupportHost.h"
#include "TargetKeyCache.h"

class CDetail;
class CRemainInkView;
struct ZvmaSpoolerProbe;

// Holds an object of a higher layer (the binding of the bidirectional library) for the module:
// built on first use, destroyed at its place in the unload; closed once destroyed.
class CModuleSlot {
public:
    CModuleSlot() = default;
    ~CModuleSlot() { Close(); }
    CModuleSlot(const CModuleSlot&) = delete;
    CModuleSlot& operator=(const CModuleSlot&) = delete;

    // The object, built with T's default constructor on the first call; null once closed.
    template <class T>
    T* GetOrBuild() {
        AcquireSRWLockExclusive(&m_lock);
        if (!m_pObject && !m_bClosed) m_pObject = std::make_unique<T>();
        T* pObject = static_cast<T*>(m_pObject.get());
        ReleaseSRWLockExclusive(&m_lock);
        return pObject;
    }
    // Destroys the object; none is built again.
    void Close();

private:
    SRWLOCK m_lock = SRWLOCK_INIT;
    std::unique_ptr<CRootObject> m_pObject;
    bool m_bClosed = false;
};

class CModuleState {
public:
    CModuleState();
    ~CModuleState();
    CModuleState(const CModuleState&) = delete;
    CModuleState& operator=(const CModuleState&) = delete;

    // "software\Zorva\KLV3\Driver\" + driver name of the open status window; empty otherwise.
    CWStr CurrentDriverKey;
    CModelSettings ModelSettings;
    // Storage of the driver registry holder and the redirection flag: they come before the
    // printer information, which switches the redirection off at its end. The holder's
    // clean-up runs at its own place in the unload (see the destructor).
    CDriverRegistryDll DriverRegistry;
    BOOL bDriverRegistryEnabled = FALSE;
    // The printer information of the last refill.
    CBaseInfo BaseInfo;
    // The polling session's record; null outside a session.
    std::unique_ptr<MonitorBuffer> pMonitorBuffer;
    // The binding of the bidirectional library (CTqApiBase; printercomm's TqApiBinding()).
    CModuleSlot TqApiBinding;
    // The status window while PrStartView runs it; null otherwise.
    CDetail* CurrentDetail = nullptr;
    // The ink-order dialog's half-dial graph that paints; null when none does.
    CRemainInkView* CurrentSectorGraph = nullptr;
    // The status number of the status window's last condition check (0 at load).
    int LastStatusNo = 0;
    // Set while a double-sided printing prompt is shown.
    BOOL bDoubleSidedPrompt = FALSE;
    // Set while a model library fills a monitoring key with its defaults: the refill it runs
    // first must not start another fill.
    BOOL bFillingTargetKeyDefaults = FALSE;
    // The monitoring keys found so far, by printer (or port) name.
    CTargetKeyCache TargetKeys;
    // The language section chosen for each model profile and language.
    CLanguageSectionCache LanguageSections;
};

// The module's state; built before anything of the module runs.
CModuleState& Module();
// Tears the state down as an unload does and builds it again as a load does: for tests.
// The module handles go back to their defaults and the process is no longer terminating.
void ResetModuleState();

// Short names for two parts of the state (they always point into Module()).
extern CBaseInfo* const pBaseInfo;
extern CModelSettings* const pModelSettings;

// Module-wide values with constant defaults, valid before any constructor runs.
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
    // The spooler queries of the progress library's loader; null: the real spooler's.
    std::atomic<const ZvmaSpoolerProbe*> pSpoolerProbe{nullptr};
};
CModuleFlags& ModuleFlags();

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
