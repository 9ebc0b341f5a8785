/*
 * Keeps a control's state in a locked global block whose address sits in the window's extra bytes,
 * and offers the class check and parent invalidation. CreateControlState comes first and
 * FreeControlState last.
 */
#include "ControlState.h"

#include "Owners.h"

const char INK_METER_CLASS[] = "ZVInkMeterLIB";
const char TRACK_BAR_CLASS[] = "ZVTrackBarLIB";

void* CreateControlState(HWND hWnd, SIZE_T cb) {
    CGlobalMemory mem(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, cb));
    void* pState = mem ? GlobalLock(mem.Get()) : nullptr;
    if (!pState) return nullptr;
    mem.Detach();  // freed by FreeControlState when the control ends
    SetWindowLongPtrA(hWnd, 0, reinterpret_cast<LONG_PTR>(pState));
    return pState;
}

void* GetControlState(HWND hWnd) { return reinterpret_cast<void*>(GetWindowLongPtrA(hWnd, 0)); }

void FreeControlState(HWND hWnd, void* pState) {
    // Cleared first, so that a later GetControlState yields null instead of a freed block.
    SetWindowLongPtrA(hWnd, 0, 0);
    CGlobalMemory mem(GlobalHandle(pState));
    GlobalUnlock(mem.Get());
}

bool HasClassName(HWND hWnd, LPCSTR lpszClass) {
    char szClass[32] = {};
    return hWnd && GetClassNameA(hWnd, szClass, sizeof szClass) && strcmp(szClass, lpszClass) == 0;
}

void InvalidateInParent(HWND hWnd) {
    HWND hParent = GetParent(hWnd);
    if (!hParent) {
        InvalidateRect(hWnd, nullptr, TRUE);
        return;
    }
    RECT rc;
    GetWindowRect(hWnd, &rc);
    // Screen coordinates become the parent's client coordinates; the RECT is passed as its two
    // corner points.
    MapWindowPoints(HWND_DESKTOP, hParent, reinterpret_cast<POINT*>(&rc), 2);
    InvalidateRect(hParent, &rc, TRUE);
}
