// What the statically linked C++ runtime keeps for a module's whole life and never gives back
// by itself: its emergency pool for exceptions (about 70 KiB). A module that a host loads and
// frees many times releases it when it is freed, or every load would leave it behind.
#pragma once

namespace __gnu_cxx {
void __freeres() noexcept;  // the runtime's own release of that pool
}

// Call only when the module is being freed (DLL_PROCESS_DETACH from FreeLibrary).
inline void ReleaseRuntimeReserves() { __gnu_cxx::__freeres(); }
