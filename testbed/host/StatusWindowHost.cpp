/*
 * Finds, awaits and reads another thread's dialog by enumerating that thread's windows afresh at
 * each try.
 */
#include "StatusWindowHost.h"

HWND FindStatusWindow(DWORD dwThreadId) {
    HWND hFound = nullptr;
    EnumThreadWindows(
        dwThreadId,
        [](HWND hWnd, LPARAM lParam) -> BOOL {
            wchar_t szClass[16] = {};
            GetClassNameW(hWnd, szClass, 16);
            if (lstrcmpW(szClass, L"#32770") != 0 || !IsWindowVisible(hWnd)) return TRUE;
            *reinterpret_cast<HWND*>(lParam) = hWnd;
            // Ends the enumeration, so a later dialog cannot replace the first match.
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&hFound));
    return hFound;
}

HWND WaitForStatusWindow(DWORD dwThreadId, DWORD dwTimeoutMs) {
    HWND hWnd = nullptr;
    // The condition stores each try's result, so hWnd is null after a timeout.
    WaitFor(dwTimeoutMs, [&] { return (hWnd = FindStatusWindow(dwThreadId)) != nullptr; });
    return hWnd;
}

std::wstring WindowText(HWND hWnd) {
    wchar_t sz[256] = {};
    GetWindowTextW(hWnd, sz, 256);
    return sz;
}
