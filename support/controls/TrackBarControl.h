// The track bar control (window class "ZVTrackBarLIB"): a horizontal slider with a thumb
// pointing down, optional ticks, keyboard, mouse and WM_USER commands, and WM_HSCROLL
// notifications to its parent. Registered by RegisterControlClasses.
#pragma once
#include <windows.h>

// WM_USER commands (code in wParam, value in lParam).
enum TrackBarCommand : int {
    TBC_SETRANGE = 0,  // low word minimum, high word maximum
    TBC_SETPAGE = 1,
    TBC_SETPOS = 2,
    TBC_GETPOS = 3,
    TBC_SETTICKS = 4,
    TBC_SETMARKEDTICK = 5,  // 1 when inside the range
    TBC_SETTICKFREQ = 6,    // 0 or less is ignored
    TBC_STEP = 7,           // 0 one down, 1 one up; notifies
    TBC_SETMAXIMUM = 8,
    TBC_GETMAXIMUM = 9,
    TBC_NOTIFYSTYLE = 11,
};

// Timer of the arrow-key auto-repeat.
const UINT_PTR TRACK_BAR_REPEAT_TIMER = 99;

LRESULT CALLBACK TrackBarWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
void PaintTrackBar(HWND hWnd, HDC hdc);
