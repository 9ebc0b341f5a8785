// klvtraydemo.exe PRINTER READYFILE DONEFILE: the demo's part for the tray program. Starts
// klvtray for the printer as the library does, opens its menu through the notification-area
// callback, writes the screen area of the icon and the opened menu ("WxH+X+Y") into
// READYFILE, waits until DONEFILE exists (the demo script takes its picture meanwhile),
// closes the menu and ends the tray program again with /R.
#include <windows.h>

#include <cstdio>
#include <string>

#include "MonitorTargetKey.h"
#include "TrayProgramStart.h"

namespace {

constexpr UINT WM_TRAYICON_NOTIFY = WM_USER + 100;

template <class F>
bool WaitFor(F condition, DWORD dwTimeoutMs) {
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > dwTimeoutMs) return false;
        Sleep(50);
    }
    return true;
}

HWND TrayWindow() { return FindWindowW(L"TrayIconWClass", L"KLV3 TrayIcon"); }

// The visible top-level window of the shell's notification area (Wine shows one of its own
// when the desktop has no tray); null when there is none.
HWND NotificationArea() {
    HWND hWnd = FindWindowW(nullptr, L"Wine System Tray");
    if (!hWnd) hWnd = FindWindowW(L"Shell_TrayWnd", nullptr);
    return hWnd && IsWindowVisible(hWnd) ? hWnd : nullptr;
}

void UnionRect(RECT& acc, HWND hWnd) {
    RECT rc;
    if (hWnd && GetWindowRect(hWnd, &rc)) UnionRect(&acc, &acc, &rc);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) return 2;
    const std::wstring printer = argv[1];
    WCHAR szDriver[MAX_PATH], szPort[MAX_PATH];
    CWStr model;
    if (!GetPrinterDriverAndPort(printer.c_str(), szDriver, szPort)) return 1;
    GetDriverModelID(printer.c_str(), szDriver, model);
    if (!StartTrayIconExe(1, printer.c_str(), szDriver, szPort, model) ||
        !WaitFor([] { return TrayWindow(); }, 20000)) {
        std::printf("tray program: not started\n");
        return 1;
    }
    std::printf("tray program: running for %ls\n", printer.c_str());
    Sleep(500);
    HWND hTray = TrayWindow();
    // The menu opens at the cursor: just below the notification area, as after a click on it.
    RECT rcArea{0, 0, 640, 400};
    if (HWND hArea = NotificationArea()) GetWindowRect(hArea, &rcArea);
    SetCursorPos(rcArea.left + 12, rcArea.bottom + 2);
    PostMessageW(hTray, WM_TRAYICON_NOTIFY, 0, WM_RBUTTONDOWN);
    HWND hMenu = nullptr;
    WaitFor([&] { return (hMenu = FindWindowW(L"#32768", nullptr)) != nullptr && IsWindowVisible(hMenu); }, 10000);
    Sleep(500);
    RECT area{};
    UnionRect(area, hMenu);
    UnionRect(area, NotificationArea());
    InflateRect(&area, 8, 8);
    area.left = area.left < 0 ? 0 : area.left;
    area.top = area.top < 0 ? 0 : area.top;
    if (FILE* f = _wfopen(argv[2], L"w")) {
        std::fprintf(f, "%ldx%ld+%ld+%ld\n", area.right - area.left, area.bottom - area.top, area.left, area.top);
        std::fclose(f);
    }
    std::printf("tray menu: %s\n", hMenu ? "open" : "not shown");
    WaitFor([&] { return GetFileAttributesW(argv[3]) != INVALID_FILE_ATTRIBUTES; }, 20000);
    if (hMenu) PostMessageW(hMenu, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageW(hTray, WM_CANCELMODE, 0, 0);
    Sleep(300);
    StartTrayIconExe(0, printer.c_str(), szDriver, szPort, model);
    const bool bEnded = WaitFor([] { return !TrayWindow(); }, 20000);
    std::printf("tray program: %s\n", bEnded ? "ended by /R" : "still running");
    return bEnded ? 0 : 1;
}
