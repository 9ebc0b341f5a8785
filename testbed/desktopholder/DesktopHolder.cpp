// Keeps the Wine desktop of a test world or session up. The first process that needs a window
// starts the desktop process, which inherits that process's standard handles: a test started by
// ctest would hand it ctest's output pipe, and ctest would then wait for the desktop to end before
// it counts that test as finished. Started in the background with its error output closed
// (klv_hold_desktop in cmake/wine-template), this program's hidden window brings the desktop up
// without ctest's pipe and keeps it until the wine server stops. Once the window exists it writes
// "ready" to its output, which the script reads, and closes that output.
#include <windows.h>

#include "Owners.h"

namespace {

// Writes the ready line and closes the output: the script's read ends with it.
bool SayReady() {
    const CScopedHandle output(GetStdHandle(STD_OUTPUT_HANDLE));
    static const char kReady[] = "ready\n";
    DWORD cbWritten = 0;
    return WriteFile(output.Get(), kReady, sizeof kReady - 1, &cbWritten, nullptr);
}

}  // namespace

int wmain() {
    HWND hWnd =
        CreateWindowExW(0, L"STATIC", L"KLV desktop holder", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    if (!hWnd || !SayReady()) {
        return 1;
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        DispatchMessageW(&msg);
    }
    return 0;
}
