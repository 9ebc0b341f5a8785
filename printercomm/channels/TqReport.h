// How the channel threads report to their owner: a window message posted to the owner's
// window, or, without a window, the owner's callback called on the worker thread.
#pragma once
#include <windows.h>

// (user data, message, wParam, lParam)
using TqReportCallback = void (*)(void* pUserData, UINT uMsg, WPARAM wParam, LPARAM lParam);

struct TqReportTarget {
    HWND hWnd = nullptr;
    TqReportCallback pfnCallback = nullptr;
    void* pUserData = nullptr;

    // PostMessageW (window, message, wParam, lParam) when a window was given, else the callback.
    void Report(UINT uMsg, WPARAM wParam, LPARAM lParam = 0) const;
};
