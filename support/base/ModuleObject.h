// Storage of one module-wide object of a layer: the layer keeps it, hands the object out under
// one name, and lends the module state (ModuleState.h) only its build and tear-down steps. The
// module state builds the objects in one order (those of the support layers when the module
// loads, those of the layers above on their first use) and tears them down in the reverse order.
// The storage holds no object until then, and the object keeps its address across a rebuild.
#pragma once
#include <memory>

// The steps are plain functions, not virtual ones: the unload may reach an object after its
// storage's own (empty) static destructor has run.
class CModuleObjectBase {
public:
    CModuleObjectBase(const CModuleObjectBase&) = delete;
    CModuleObjectBase& operator=(const CModuleObjectBase&) = delete;

protected:
    using Step = void (*)(CModuleObjectBase& object);
    // pfnBuild must not use another module object that is not built yet.
    constexpr CModuleObjectBase(Step pfnBuild, Step pfnTearDown) : m_pfnBuild(pfnBuild), m_pfnTearDown(pfnTearDown) {}
    ~CModuleObjectBase() = default;

private:
    friend class CModuleState;
    Step m_pfnBuild;
    Step m_pfnTearDown;
    bool m_bBuilt = false;  // guarded by the module state's lock
};

// An object built by the module state and destroyed when the module state tears it down.
// Limits: not for an object needed before its build or after its tear-down (a static constructor
// or destructor, a build that comes earlier in the order): Address() then points at raw storage.
template <class T>
class CModuleObject final : public CModuleObjectBase {
public:
    constexpr CModuleObject() : CModuleObjectBase(&Build, &TearDown) {}
    ~CModuleObject() {}

    // Where the object lives, built or not.
    constexpr T* Address() { return &m_object; }

private:
    static void Build(CModuleObjectBase& object) { std::construct_at(&static_cast<CModuleObject&>(object).m_object); }
    static void TearDown(CModuleObjectBase& object) { std::destroy_at(&static_cast<CModuleObject&>(object).m_object); }

    // The placeholder is the union's member while no object is built: a constant initializer
    // needs one.
    union {
        char m_placeholder = 0;
        T m_object;
    };
};

// Values with constant defaults, valid before any constructor runs; the module state's tear-down
// puts them back to their defaults.
template <class T>
class CModuleValues final : public CModuleObjectBase {
public:
    constexpr CModuleValues() : CModuleObjectBase(&Build, &TearDown) {}

    T& Values() { return m_values; }

private:
    static void Build(CModuleObjectBase&) {}
    static void TearDown(CModuleObjectBase& object) { static_cast<CModuleValues&>(object).m_values = T{}; }

    T m_values{};
};
