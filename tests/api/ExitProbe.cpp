// Helper program of the library-entry tests: loads klvcore.dll from the path given, opens a
// polling session for the printer given and then leaves in one of two ways:
//   exit    ExitProcess while the library and its session are still loaded
//   unload  PrMonitoringEnd and freeing the library first
// It marks its end (EndMark.h) before it leaves.
#include <windows.h>

#include <string>

#include "CModuleOwner.h"
#include "EndMark.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 7) return 2;
    CModuleOwner core(argv[1]);
    auto start = core.Proc<int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, const BYTE*)>(
        "PrMonitoringStart");
    auto channel = core.Proc<int(WINAPI*)(DWORD*)>("PrGetChannel");
    auto end = core.Proc<int(WINAPI*)()>("PrMonitoringEnd");
    if (!start || !channel || !end) return 3;
    if (start(nullptr, argv[2], argv[3], argv[4], argv[5], L"", L"", nullptr) != 0 || channel(nullptr) != 0) return 4;
    if (std::wstring(argv[6]) == L"unload") {
        end();
        core.Free();
    }
    ExitProcess(klvtest::MarkTheEnd(0));
}
