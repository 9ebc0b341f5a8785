// klvtrayquick.exe: the tray program klvtray with one period shortened for tests: a start that
// finds its printer unavailable asks again after kQuickStartRetryMs. Everything else is the
// program's own code and periods.
#include <windows.h>

#include "QuickTray.h"
#include "TrayProgram.h"

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR lpszCommandLine, int) {
    TrayTimings timings;
    timings.dwStartRetryMs = kQuickStartRetryMs;
    return RunTrayProgram(hInstance, lpszCommandLine, timings);
}
