/*
 * Takes two time stamps inside the library's poll by standing in for two of its imports. The
 * replacements get no object to work on, so they share g_probe, and one PollProbe at a time can
 * use it. A status read with a buffer sets the first stamp and clears the second; the next open of
 * a monitoring key sets the second, and DecodeSeconds() turns the difference into seconds.
 */
#include "PollProbe.h"

#include <cstring>
#include <cwchar>

#include "TqApiDefs.h"

namespace {

// The monitoring keys' parent below HKEY_CURRENT_USER.
constexpr wchar_t kMonitoringKeys[] = L"Software\\Zorva\\KLV3\\KLVData\\";

// One probe at a time: the replaced imports reach it through these.
struct ProbeState {
    PFN_TQGetStatus pfnGetStatus = nullptr;
    LONGLONG llReadEnd = 0;     // the end of the last status read with a buffer
    LONGLONG llStoreStart = 0;  // the first open of a monitoring key after it
} g_probe;

LONGLONG Ticks() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

int WINAPI TimedGetStatus(int hChannel, LPBYTE lpBuffer, int* pnSize) {
    const int nResult = g_probe.pfnGetStatus(hChannel, lpBuffer, pnSize);
    if (lpBuffer) {
        g_probe.llReadEnd = Ticks();
        g_probe.llStoreStart = 0;
    }
    return nResult;
}

FARPROC WINAPI ProbeGetProcAddress(HMODULE hModule, LPCSTR lpszName) {
    FARPROC pfn = PollProbe::GetProcHook::System()(hModule, lpszName);
    // A lookup by ordinal passes a number below 65536 instead of a string, which strcmp must not
    // read.
    const bool bByName = (reinterpret_cast<ULONG_PTR>(lpszName) >> 16) != 0;
    if (!pfn || !bByName || strcmp(lpszName, "TQGetStatus") != 0) return pfn;
    g_probe.pfnGetStatus = reinterpret_cast<PFN_TQGetStatus>(reinterpret_cast<void (*)()>(pfn));
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&TimedGetStatus));
}

LONG WINAPI ProbeRegOpenKeyEx(HKEY hRoot, LPCWSTR lpszSubKey, DWORD dwOptions, REGSAM sam, PHKEY phKey) {
    if (g_probe.llReadEnd && !g_probe.llStoreStart && hRoot == HKEY_CURRENT_USER && lpszSubKey &&
        _wcsnicmp(lpszSubKey, kMonitoringKeys, wcslen(kMonitoringKeys)) == 0)
        g_probe.llStoreStart = Ticks();
    // The stamp is taken before the real open, so the open's own time stays out of the figure.
    return PollProbe::OpenKeyHook::System()(hRoot, lpszSubKey, dwOptions, sam, phKey);
}

bool ResetProbe() {
    g_probe = ProbeState{};
    return true;
}

}  // namespace

PollProbe::PollProbe(HMODULE hLibrary)
    : m_bReset(ResetProbe()),
      m_getProc(hLibrary, "kernel32.dll", "GetProcAddress", &ProbeGetProcAddress),
      m_openKey(hLibrary, "advapi32.dll", "RegOpenKeyExW", &ProbeRegOpenKeyEx) {}

void PollProbe::Start() {
    // pfnGetStatus is kept, because TimedGetStatus still calls through it in the next poll.
    g_probe.llReadEnd = 0;
    g_probe.llStoreStart = 0;
}

double PollProbe::DecodeSeconds() const {
    if (!g_probe.llReadEnd || !g_probe.llStoreStart) return -1;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    // At 10,000,000 ticks a second, a difference of 30,000 gives 0.003 s.
    return static_cast<double>(g_probe.llStoreStart - g_probe.llReadEnd) / static_cast<double>(frequency.QuadPart);
}
