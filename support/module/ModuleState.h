// The one home of the module-wide state: everything that outlives a single export call, for
// klvcore.dll, the tray program and the test programs alike (one instance per module).
//
// Two parts:
// - ModuleFlags() (ModuleFlags.h): handles and switches that hold their defaults before any
//   constructor runs (module handles, the terminating flag, the trace switch, the host kind, the
//   line log).
// - Module(): the objects built when the module loads, in this order, and torn down in the
//   reverse order when it unloads:
//     1. CurrentDriverKey
//     2. ModelSettings and BaseInfo (pModelSettings, pBaseInfo); the trace switch is read and
//        the platform flag set; no monitor record
//     3. the binding of the bidirectional library (TqApiBinding, printercomm's CTqApiBase,
//        built on its first use)
//     4. the driver registry holder (its clean-up: unbind both tables, free the library)
//     5. PackagePopupKeyPath
//   and the status window's values (CurrentDetail, LastStatusNo, bDoubleSidedPrompt).
//   The objects of the lower layers live in their layers' storage (DriverDataState.h,
//   BaseInfoState.h, TargetKeyState.h); the module state builds them at their places and names
//   them here.
//
// A test gets a fresh state with ResetModuleState().
#pragma once
#include <windows.h>

#include <memory>

#include "BaseInfoState.h"
#include "CRootObject.h"
#include "CWStr.h"
#include "DriverDataState.h"
#include "ModuleFlags.h"
#include "MonitorBuffer.h"
#include "TargetKeyState.h"

class CDetail;
class CRemainInkView;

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

private:
    CModuleStorage<CDriverDataState>::Lifetime m_driverData{DriverDataStorage()};
    CModuleStorage<CBaseInfo>::Lifetime m_baseInfo{BaseInfoStorage()};

public:
    CModelSettings& ModelSettings = DriverData().ModelSettings;
    // The driver registry holder and the redirection flag. The holder's clean-up runs at its own
    // place in the unload (see the destructor).
    CDriverRegistryDll& DriverRegistry = DriverData().DriverRegistry;
    BOOL& bDriverRegistryEnabled = DriverData().bDriverRegistryEnabled;
    // The printer information of the last refill.
    CBaseInfo& BaseInfo = BaseInfoStorage().Get();
    // The polling session's record; null outside a session.
    std::unique_ptr<MonitorBuffer> pMonitorBuffer;
    // The binding of the bidirectional library (CTqApiBase; printercomm's TqApiBinding()).
    CModuleSlot TqApiBinding;
    // The cartridge package popup's key path.
    CWStr PackagePopupKeyPath;
    // The status window while PrStartView runs it; null otherwise.
    CDetail* CurrentDetail = nullptr;
    // The ink-order dialog's half-dial graph that paints; null when none does.
    CRemainInkView* CurrentSectorGraph = nullptr;
    // The status number of the status window's last condition check (0 at load).
    int LastStatusNo = 0;
    // Set while a double-sided printing prompt is shown.
    BOOL bDoubleSidedPrompt = FALSE;

private:
    CModuleStorage<CTargetKeyState>::Lifetime m_targetKeys{TargetKeyStorage()};

public:
    // Set while a model library fills a monitoring key with its defaults.
    BOOL& bFillingTargetKeyDefaults = TargetKeyState().bFillingTargetKeyDefaults;
    // The monitoring keys found so far, by printer (or port) name.
    CTargetKeyCache& TargetKeys = TargetKeyState().TargetKeys;
    // The language section chosen for each model profile and language.
    CLanguageSectionCache& LanguageSections = DriverData().LanguageSections;
};

// The module's state; built before anything of the module runs.
CModuleState& Module();
// Tears the state down as an unload does and builds it again as a load does: for tests.
// The module handles go back to their defaults and the process is no longer terminating.
void ResetModuleState();
