// Helper program of the preferences tests: loads klvcore.dll from the path given and opens the
// monitoring preferences for the printer, driver, port, model, profile and resource library
// given; the exit code is the export's result plus 100, or 2 to 3 for a bad start. It marks its
// end (EndMark.h).
#include <windows.h>

#include "EndMark.h"
#include "SafeLibraryLoad.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 8) return klvtest::MarkTheEnd(2);
    HMODULE hCore = LoadLibraryW(argv[1]);
    using PFN = int(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR);
    auto start = GetProcAs<PFN>(hCore, "PrStartPreference");
    if (!start) return klvtest::MarkTheEnd(3);
    return klvtest::MarkTheEnd(start(argv[2], argv[3], argv[4], argv[5], argv[6], argv[7]) + 100);
}
