// Keeps the Wine desktop of a test session up. The first process that needs a window starts
// the desktop process, which inherits that process's standard handles: a test started by ctest
// would hand it ctest's output pipe, and ctest would then wait for the desktop to end before it
// counts that test as finished. Run once before the tests, with its output closed, this program
// starts a detached copy of itself whose hidden window brings the desktop up without any pipe and
// keeps it until the session's wine server stops; it returns once that window exists.
#include <windows.h>

#include <string>

#include "CScopedHandle.h"

namespace {

constexpr wchar_t kReadyEvent[] = L"KlvDesktopHolderReady";
constexpr DWORD kStartWaitMs = 20000;

int Hold() {
    HWND hWnd =
        CreateWindowExW(0, L"STATIC", L"KLV desktop holder", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    if (!hWnd) {
        return 1;
    }
    CScopedHandle ready(OpenEventW(EVENT_MODIFY_STATE, FALSE, kReadyEvent));
    if (ready) {
        SetEvent(ready.Get());
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        DispatchMessageW(&msg);
    }
    return 0;
}

int StartHolder() {
    CScopedHandle ready(CreateEventW(nullptr, TRUE, FALSE, kReadyEvent));
    if (!ready) {
        return 1;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS && WaitForSingleObject(ready.Get(), 0) == WAIT_OBJECT_0) {
        return 0;
    }
    wchar_t szPath[MAX_PATH];
    const DWORD cch = GetModuleFileNameW(nullptr, szPath, MAX_PATH);
    if (cch == 0 || cch >= MAX_PATH) {
        return 1;
    }
    std::wstring commandLine = L"\"" + std::wstring(szPath) + L"\" /hold";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(szPath, commandLine.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr, &si,
                        &pi)) {
        return 1;
    }
    CScopedHandle process(pi.hProcess);
    CScopedHandle thread(pi.hThread);
    const HANDLE waits[] = {ready.Get(), process.Get()};
    return WaitForMultipleObjects(2, waits, FALSE, kStartWaitMs) == WAIT_OBJECT_0 ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) { return argc > 1 && std::wstring(argv[1]) == L"/hold" ? Hold() : StartHolder(); }
