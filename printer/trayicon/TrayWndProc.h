// The window procedure of the hidden tray window: one handler per message.
#pragma once
#include <windows.h>

LRESULT CALLBACK TrayWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
