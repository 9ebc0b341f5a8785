#include "PollProbe.h"

#include <cstring>
#include <cwchar>

#include "ImportCounter.h"
#include "TqApiDefs.h"

namespace {

using GetProcAddressFunc = FARPROC(WINAPI*)(HMODULE, LPCSTR);
using RegOpenKeyExFunc = LONG(WINAPI*)(HKEY, LPCWSTR, DWORD, REGSAM, PHKEY);

// The monitoring keys' parent below HKEY_CURRENT_USER.
constexpr wchar_t kMonitoringKeys[] = L"Software\\Zorva\\KLV3\\KLVData\\";

// One probe at a time: the replaced imports reach it through these.
struct ProbeState {
    GetProcAddressFunc pfnGetProcAddress = nullptr;
    RegOpenKeyExFunc pfnRegOpenKeyEx = nullptr;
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
    FARPROC pfn = g_probe.pfnGetProcAddress(hModule, lpszName);
    const bool bByName = (reinterpret_cast<ULONG_PTR>(lpszName) >> 16) != 0;
    if (!pfn || !bByName || strcmp(lpszName, "TQGetStatus") != 0) return pfn;
    g_probe.pfnGetStatus = reinterpret_cast<PFN_TQGetStatus>(reinterpret_cast<void (*)()>(pfn));
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&TimedGetStatus));
}

LONG WINAPI ProbeRegOpenKeyEx(HKEY hRoot, LPCWSTR lpszSubKey, DWORD dwOptions, REGSAM sam, PHKEY phKey) {
    if (g_probe.llReadEnd && !g_probe.llStoreStart && hRoot == HKEY_CURRENT_USER && lpszSubKey &&
        _wcsnicmp(lpszSubKey, kMonitoringKeys, wcslen(kMonitoringKeys)) == 0)
        g_probe.llStoreStart = Ticks();
    return g_probe.pfnRegOpenKeyEx(hRoot, lpszSubKey, dwOptions, sam, phKey);
}

}  // namespace

PollProbe::PollProbe(HMODULE hLibrary) : m_hLibrary(hLibrary) {
    g_probe = ProbeState{};
    g_probe.pfnGetProcAddress = reinterpret_cast<GetProcAddressFunc>(klvtest::ReplaceImport(
        hLibrary, "kernel32.dll", "GetProcAddress", reinterpret_cast<klvtest::ImportFunc>(&ProbeGetProcAddress)));
    g_probe.pfnRegOpenKeyEx = reinterpret_cast<RegOpenKeyExFunc>(klvtest::ReplaceImport(
        hLibrary, "advapi32.dll", "RegOpenKeyExW", reinterpret_cast<klvtest::ImportFunc>(&ProbeRegOpenKeyEx)));
    m_bOk = g_probe.pfnGetProcAddress && g_probe.pfnRegOpenKeyEx;
}

PollProbe::~PollProbe() {
    if (g_probe.pfnGetProcAddress)
        klvtest::ReplaceImport(m_hLibrary, "kernel32.dll", "GetProcAddress",
                               reinterpret_cast<klvtest::ImportFunc>(g_probe.pfnGetProcAddress));
    if (g_probe.pfnRegOpenKeyEx)
        klvtest::ReplaceImport(m_hLibrary, "advapi32.dll", "RegOpenKeyExW",
                               reinterpret_cast<klvtest::ImportFunc>(g_probe.pfnRegOpenKeyEx));
}

void PollProbe::Start() {
    g_probe.llReadEnd = 0;
    g_probe.llStoreStart = 0;
}

double PollProbe::DecodeSeconds() const {
    if (!g_probe.llReadEnd || !g_probe.llStoreStart) return -1;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(g_probe.llStoreStart - g_probe.llReadEnd) / static_cast<double>(frequency.QuadPart);
}
