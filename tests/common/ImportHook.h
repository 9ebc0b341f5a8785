// Owns the replacement of one function that a module imports: for its lifetime the module's
// import address table entry of the function points to a hook of the test's, which reaches the
// system's function through System(); the entry gets the system's function back at scope end.
// The statically linked code of a test program is hooked through GetModuleHandleW(nullptr), a
// library's code through the library's handle. State that the hook reads is made by the set-up
// step given, which runs before the entry is replaced: a call hooked at once meets it made.
#pragma once
#include <windows.h>

#include <functional>

namespace klvtest {

// Any function, as an import table entry holds it.
using ImportFunc = void (*)();

// Replaces the import table entry of the function (imported from the library of that name,
// compared without regard to case) and gives the function it held; null when the module does
// not import it.
ImportFunc ReplaceImport(HMODULE hModule, const char* library, const char* function, ImportFunc replacement);

// Tag: any type that tells two hooks of the same signature apart (the hook reaches the system's
// function through static storage of its own); Signature: the function's type,
// decltype(::Function) (x64 has one calling convention).
template <class Tag, class Signature>
class ImportHook;

template <class Tag, class R, class... A>
class ImportHook<Tag, R(A...)> {
public:
    using Function = R (*)(A...);

    ImportHook(HMODULE hModule, const char* library, const char* function, Function hook,
               const std::function<void()>& setUp = {})
        : m_hModule(hModule), m_library(library), m_function(function) {
        if (setUp) setUp();
        s_system =
            reinterpret_cast<Function>(ReplaceImport(hModule, library, function, reinterpret_cast<ImportFunc>(hook)));
    }
    ~ImportHook() {
        if (s_system) ReplaceImport(m_hModule, m_library, m_function, reinterpret_cast<ImportFunc>(s_system));
    }
    ImportHook(const ImportHook&) = delete;
    ImportHook& operator=(const ImportHook&) = delete;

    // Whether the module imports the function (else nothing is hooked).
    bool Ok() const { return s_system != nullptr; }
    // The function the entry held before the hook: the system's, for the hook to call on.
    static Function System() { return s_system; }

private:
    HMODULE m_hModule;
    const char* m_library;
    const char* m_function;
    static inline Function s_system = nullptr;
};

}  // namespace klvtest
