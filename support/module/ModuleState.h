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
//     3. the parts of the layers above (CUpperPart: the binding of the bidirectional library and
//        the values of the windows), each built on its first use
//     4. the driver registry holder (its clean-up: unbind both tables, free the library)
//   The objects of the lower layers live in their layers' storage (DriverDataState.h,
//   BaseInfoState.h, TargetKeyState.h); the module state builds them at their places and names
//   them here. The layers above keep their parts in storage of their own; the module state knows
//   them only as parts.
//
// A test gets a fresh state with ResetModuleState().
#pragma once
#include <windows.h>

#include <memory>
#include <vector>

#include "BaseInfoState.h"
#include "CWStr.h"
#include "DriverDataState.h"
#include "ModuleFlags.h"
#include "MonitorBuffer.h"
#include "TargetKeyState.h"

// A module-wide object of a layer above the module state, kept in that layer's storage. The
// module state builds it on its first use and tears it down at its place in the unload, the
// last built first; once torn down it is not built again until the state is (ResetModuleState).
// The steps are plain functions, not virtual ones: the unload may reach a part after the
// part's own (empty) static destructor has run.
class CUpperPart {
public:
    CUpperPart(const CUpperPart&) = delete;
    CUpperPart& operator=(const CUpperPart&) = delete;

protected:
    using Step = void (*)(CUpperPart& part);
    // pfnBuild must not use another part.
    constexpr CUpperPart(Step pfnBuild, Step pfnTearDown) : m_pfnBuild(pfnBuild), m_pfnTearDown(pfnTearDown) {}
    ~CUpperPart() = default;

private:
    friend class CModuleState;
    Step m_pfnBuild;
    Step m_pfnTearDown;
    bool m_bBuilt = false;  // guarded by the module state's lock of the parts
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
    // Builds the part when it is not built and the parts were not torn down; whether it stands.
    bool BuildPart(CUpperPart& part);
    // Tears the built parts down, the last built first; none is built again.
    void TearDownParts();

private:
    SRWLOCK m_partsLock = SRWLOCK_INIT;
    std::vector<CUpperPart*> m_parts;
    bool m_bPartsTornDown = false;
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

// A part whose object is built on its first use and destroyed when the module state tears the
// parts down.
template <class T>
class CUpperObject final : public CUpperPart {
public:
    constexpr CUpperObject() : CUpperPart(&Build, &TearDown) {}
    ~CUpperObject() {}

    // The object, built on the first call; null once the module state has torn it down.
    T* Get() { return Module().BuildPart(*this) ? &m_object : nullptr; }

private:
    static void Build(CUpperPart& part) { std::construct_at(&static_cast<CUpperObject&>(part).m_object); }
    static void TearDown(CUpperPart& part) { std::destroy_at(&static_cast<CUpperObject&>(part).m_object); }

    // The placeholder is the union's member while no object is built: a constant initializer
    // needs one.
    union {
        char m_placeholder = 0;
        T m_object;
    };
};

// A part of values with constant defaults, valid before any constructor runs and put back to
// their defaults when the module state tears the parts down.
template <class T>
class CUpperValues final : public CUpperPart {
public:
    constexpr CUpperValues() : CUpperPart(&Build, &TearDown) {}

    T& Get() {
        Module().BuildPart(*this);
        return m_values;
    }

private:
    static void Build(CUpperPart&) {}
    static void TearDown(CUpperPart& part) { static_cast<CUpperValues&>(part).m_values = T{}; }

    T m_values{};
};
