// Linked into every stand-in library with code: hosts load and free them many times, and each
// unload gives back the C++ runtime's reserve, so that a stand-in never shows up as a leak of
// the library under test.
#include "../../support/base/RuntimeReserves.h"

namespace {

struct RuntimeReserveRelease {
    ~RuntimeReserveRelease() { ReleaseRuntimeReserves(); }
} s_release;

}  // namespace
