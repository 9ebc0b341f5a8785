// What a host sees of the status window that PrStartView runs on one of its threads.
#pragma once
#include <windows.h>

#include <string>

// The status window's control ids a host reads.
constexpr int kStatusMainMessageId = 384;  // the main status message
constexpr int kStatusJobDocumentId = 300;  // the progress pane's document name

// The first visible dialog of the thread; null when there is none.
HWND FindStatusWindow(DWORD dwThreadId);
// Waits (at most the time given) for the thread's status window.
HWND WaitForStatusWindow(DWORD dwThreadId, DWORD dwTimeoutMs);
std::wstring WindowText(HWND hWnd);

// Waits until the condition holds or the time is up.
template <class Condition>
void WaitFor(DWORD dwTimeoutMs, Condition condition) {
    const DWORD dwStart = GetTickCount();
    while (GetTickCount() - dwStart < dwTimeoutMs && !condition()) Sleep(100);
}
