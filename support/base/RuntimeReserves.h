// What the statically linked C++ runtime keeps for a module's whole life and never gives back
// by itself: its emergency pool for exceptions (about 70 KiB). A module that a host loads and
// frees many times releases it when it is freed, or every load would leave it behind.
#pragma once

namespace __gnu_cxx {
void __freeres() noexcept;  // the runtime's own release of that pool
}

// Call only while the module unloads: no exception may need the reserve afterwards.
inline void ReleaseRuntimeReserves() { __gnu_cxx::__freeres(); }
