// Structured-exception guard. g++'s catch (...) does not see access violations or exceptions
// raised in other modules, so code that must survive a faulting outside library calls it
// through SehTryCall. SehGuard.c is compiled by clang with __try/__except (see CMakeLists.txt).
#pragma once
#include <windows.h>

#include <type_traits>

extern "C" {
// Calls fn(ctx); true when it returned normally. When any structured exception
// escapes it (access violation, divide by zero, RaiseException, a C++ throw of any module, on
// whatever thread runs the call), the frames in between are unwound, the exception code is
// stored in *pdwCode (when given; 0 after a normal return) and the result is false.
// A caught stack overflow leaves the thread without its guard page: let the thread end soon.
bool SehTryCall(void (*fn)(void* ctx), void* ctx, DWORD* pdwCode);
}

// SehTry([&] { ... }, &dwCode): the same for a lambda or other callable.
template <class F>
bool SehTry(F&& fn, DWORD* pdwCode = nullptr) {
    using Fn = std::remove_reference_t<F>;
    return SehTryCall([](void* ctx) { (*static_cast<Fn*>(ctx))(); }, const_cast<void*>(static_cast<const void*>(&fn)),
                      pdwCode);
}
