// The one link between a window and the object that handles it: the object's address in the
// window's user data (GWLP_USERDATA), or for a dialog procedure in its dialog data (DWLP_USER).
// Limits: only for a window whose procedure is the object's own; not for a control of another
// class, whose user data is the control's (CControlSubclass is for those): the link overwrites it.
// The link is a bare address: detach it before the object ends, or later messages reach freed memory.
#pragma once
#include <windows.h>

enum class WindowSlot { Window, Dialog };

inline int WindowSlotIndex(WindowSlot slot) { return slot == WindowSlot::Dialog ? DWLP_USER : GWLP_USERDATA; }

// Attaches the object to the window (null detaches it).
template <class T>
void AttachToWindow(HWND hWnd, T* pObject, WindowSlot slot = WindowSlot::Window) {
    SetWindowLongPtrW(hWnd, WindowSlotIndex(slot), reinterpret_cast<LONG_PTR>(pObject));
}

// The object attached to the window; null when none is.
template <class T>
T* AttachedObject(HWND hWnd, WindowSlot slot = WindowSlot::Window) {
    return reinterpret_cast<T*>(GetWindowLongPtrW(hWnd, WindowSlotIndex(slot)));
}

inline void DetachFromWindow(HWND hWnd, WindowSlot slot = WindowSlot::Window) {
    SetWindowLongPtrW(hWnd, WindowSlotIndex(slot), 0);
}
