// Reading a window's whole text, and setting a static text shortened with "..." to fit.
#pragma once
#include <windows.h>

#include "CWStr.h"

// The whole text of the window (empty when it has none or memory runs out).
void GetWindowTextString(HWND hWnd, CWStr& strText);
// Sets the text only when it differs from the window's (ordinal comparison): a text set again
// would repaint the window for nothing.
void SetChangedWindowText(HWND hWnd, LPCWSTR lpszText);
// Sets the text (when it changed), cut at the end and followed by "..." until it fits the client width in the
// window's font; "..." is the shortest result.
void SetTextWithEllipsis(HWND hWnd, LPCWSTR lpszText);
