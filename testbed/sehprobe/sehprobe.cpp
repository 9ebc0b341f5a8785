// sehprobe.dll: faults raised inside another module, for the structured-exception guard's tests.
#include <windows.h>

#include <stdexcept>

namespace {
volatile int g_zero = 0;
volatile int g_one = 1;
volatile int g_sink = 0;
int* volatile g_null = nullptr;
}  // namespace

extern "C" {

__declspec(dllexport) void ProbeReadNull() { g_sink = *g_null; }

__declspec(dllexport) void ProbeDivideByZero() { g_sink = g_one / g_zero; }

__declspec(dllexport) void ProbeRaise(DWORD dwCode) { RaiseException(dwCode, 0, 0, nullptr); }

__declspec(dllexport) void ProbeThrow() { throw std::runtime_error("thrown in sehprobe.dll"); }
}
