// Helper program of the icon entry tests: loads klvcore.dll from the path given and asks the
// icon entry question for the printer, driver, port and model given; the exit code is the
// export's result plus 100 (so -1 reads 99), or 2 to 3 for a bad start. It marks its end
// (EndMark.h).
#include <windows.h>

#include "EndMark.h"
#include "SafeLibraryLoad.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 6) return klvtest::MarkTheEnd(2);
    HMODULE hCore = LoadLibraryW(argv[1]);
    auto ask = GetProcAs<int(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR)>(hCore, "PrEntryIconDlg");
    if (!ask) return klvtest::MarkTheEnd(3);
    return klvtest::MarkTheEnd(ask(argv[2], argv[3], argv[4], argv[5]) + 100);
}
