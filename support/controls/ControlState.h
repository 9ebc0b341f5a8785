// What the custom controls "ZVInkMeterLIB" and "ZVTrackBarLIB" share: their class names, the
// state block in the window's extra bytes and the invalidation behind a transparent control.
#pragma once
#include <windows.h>

extern const char INK_METER_CLASS[];  // "ZVInkMeterLIB"
extern const char TRACK_BAR_CLASS[];  // "ZVTrackBarLIB"

// A control's state block of cb bytes: moveable, zero-filled and locked for the window's life, its
// pointer in the window's first extra bytes. Null when memory runs out.
void* CreateControlState(HWND hWnd, SIZE_T cb);
void* GetControlState(HWND hWnd);
// Clears the pointer and frees the block.
void FreeControlState(HWND hWnd, void* pState);
// Whether the window's class name is lpszClass.
bool HasClassName(HWND hWnd, LPCSTR lpszClass);

// The rectangle a child covers in its parent's client area, invalidated with erase so that the
// parent draws behind a transparent control (the window itself when it has no parent).
void InvalidateInParent(HWND hWnd);

// Colour of the pixels that the controls leave transparent.
const COLORREF CONTROL_TRANSPARENT_COLOR = RGB(0x00, 0x80, 0x80);
