// Storage of one module-wide object of a layer: the layer defines the storage and hands the object
// out; the module state (ModuleState.h) builds it when the module loads and tears it down when it
// unloads, at its place in the order. The object keeps its address across a rebuild.
#pragma once
#include <memory>

template <class T>
class CModuleStorage {
public:
    constexpr CModuleStorage() {}
    ~CModuleStorage() {}
    CModuleStorage(const CModuleStorage&) = delete;
    CModuleStorage& operator=(const CModuleStorage&) = delete;

    // The object; valid while a Lifetime of this storage lives.
    constexpr T& Get() { return m_object; }

    // Builds the object on construction and tears it down on destruction.
    class Lifetime {
    public:
        explicit Lifetime(CModuleStorage& storage) : m_storage(storage) { std::construct_at(&storage.m_object); }
        ~Lifetime() { std::destroy_at(&m_storage.m_object); }
        Lifetime(const Lifetime&) = delete;
        Lifetime& operator=(const Lifetime&) = delete;

    private:
        CModuleStorage& m_storage;
    };

private:
    union {
        T m_object;
    };
};
