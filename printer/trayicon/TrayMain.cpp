// Entry point of klvtray: one notification-area icon for one printer.
#include <windows.h>

#include "TrayProgram.h"

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR lpszCommandLine, int) {
    return RunTrayProgram(hInstance, lpszCommandLine, TrayTimings{});
}
