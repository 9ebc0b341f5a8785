/*
 * Registers the ink meter and track bar window classes and gives both controls their common state
 * storage, painting and invalidation. Each control's state is a locked global memory block whose
 * address sits at offset 0 of the window's extra bytes, from CreateControlState until
 * FreeControlState. The classes must be registered before such windows are created.
 */
#include "ControlClasses.h"

#include <cstring>

#include "CGlobalMemory.h"
#include "CTraceLog.h"
#include "GdiObjects.h"
#include "InkMeterControl.h"
#include "TrackBarControl.h"

const char INK_METER_CLASS[] = "ZVInkMeterLIB";
const char TRACK_BAR_CLASS[] = "ZVTrackBarLIB";

namespace {
// 40 window extra bytes; the first 8 hold the pointer to the control's state.
const int CONTROL_WINDOW_EXTRA = 40;

void RegisterControlClass(HINSTANCE hModule, LPCSTR lpszName, WNDPROC pfnProc) {
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = pfnProc;
    wc.cbWndExtra = CONTROL_WINDOW_EXTRA;
    wc.hInstance = hModule;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.lpszClassName = lpszName;
    RegisterClassA(&wc);
}
}  // namespace

BOOL RegisterControlClasses(HINSTANCE hModule) {
    CTraceLog log(L"RegisterControlClasses()");
    RegisterControlClass(hModule, INK_METER_CLASS, InkMeterWndProc);
    RegisterControlClass(hModule, TRACK_BAR_CLASS, TrackBarWndProc);
    return TRUE;
}

void UnregisterControlClasses(HINSTANCE hModule) {
    CTraceLog log(L"UnregisterControlClasses()");
    UnregisterClassA(INK_METER_CLASS, hModule);
    UnregisterClassA(TRACK_BAR_CLASS, hModule);
}

void* CreateControlState(HWND hWnd, SIZE_T cb) {
    // The owner frees the block if locking fails; only a locked block is detached and stored in
    // the window.
    CGlobalMemory mem(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, cb));
    void* pState = mem ? GlobalLock(mem.Get()) : nullptr;
    if (!pState) return nullptr;
    mem.Detach();  // freed by FreeControlState when the control ends
    SetWindowLongPtrA(hWnd, 0, reinterpret_cast<LONG_PTR>(pState));
    return pState;
}

// Null before CreateControlState has succeeded and again after FreeControlState.
void* GetControlState(HWND hWnd) { return reinterpret_cast<void*>(GetWindowLongPtrA(hWnd, 0)); }

void FreeControlState(HWND hWnd, void* pState) {
    SetWindowLongPtrA(hWnd, 0, 0);
    // Only the locked address was kept, so the movable block's handle is recovered from it before
    // unlocking and freeing.
    HGLOBAL hMem = GlobalHandle(pState);
    GlobalUnlock(hMem);
    GlobalFree(hMem);
}

bool HasClassName(HWND hWnd, LPCSTR lpszClass) {
    char szClass[32] = {};
    return hWnd && GetClassNameA(hWnd, szClass, sizeof szClass) && strcmp(szClass, lpszClass) == 0;
}

void PaintControl(HWND hWnd) {
    // Built before the class is checked, so BeginPaint validates the window even when nothing is
    // drawn; otherwise WM_PAINT would keep coming.
    CPaintDC dc(hWnd);
    if (HasClassName(hWnd, INK_METER_CLASS))
        PaintInkMeter(hWnd, dc);
    else if (HasClassName(hWnd, TRACK_BAR_CLASS))
        PaintTrackBar(hWnd, dc);
}

void InvalidateInParent(HWND hWnd) {
    HWND hParent = GetParent(hWnd);
    if (!hParent) {
        InvalidateRect(hWnd, nullptr, TRUE);
        return;
    }
    RECT rc;
    GetWindowRect(hWnd, &rc);
    // Converts both corners from screen to parent coordinates: with the parent's client origin at
    // (100, 200), a corner at (110, 220) becomes (10, 20).
    MapWindowPoints(HWND_DESKTOP, hParent, reinterpret_cast<POINT*>(&rc), 2);
    InvalidateRect(hParent, &rc, TRUE);
}
