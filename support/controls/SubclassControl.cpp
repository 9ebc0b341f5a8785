/*
 * Attaches the object before it swaps the procedure, so that pfnProc can find it from its first
 * message on.
 */
#include "SubclassControl.h"

#include "WindowLink.h"

WNDPROC SubclassControl(HWND hControl, void* pObject, WNDPROC pfnProc) {
    AttachToWindow(hControl, pObject);
    return reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hControl, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pfnProc)));
}
