// Helper program of the library-entry tests: loads klvcore.dll from the path given, opens a
// polling session for the printer given and then leaves in one of two ways:
//   exit    ExitProcess while the library and its session are still loaded
//   unload  PrMonitoringEnd and FreeLibrary first
#include <windows.h>

#include <string>

#include "SafeLibraryLoad.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 7) return 2;
    HMODULE hCore = LoadLibraryW(argv[1]);
    auto start = GetProcAs<int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, const BYTE*)>(
        hCore, "PrMonitoringStart");
    auto channel = GetProcAs<int(WINAPI*)(DWORD*)>(hCore, "PrGetChannel");
    auto end = GetProcAs<int(WINAPI*)()>(hCore, "PrMonitoringEnd");
    if (!start || !channel || !end) return 3;
    if (start(nullptr, argv[2], argv[3], argv[4], argv[5], L"", L"", nullptr) != 0 || channel(nullptr) != 0) return 4;
    if (std::wstring(argv[6]) == L"unload") {
        end();
        FreeLibrary(hCore);
    }
    ExitProcess(0);
}
