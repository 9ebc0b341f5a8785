#include "SubclassControl.h"

WNDPROC SubclassControl(HWND hControl, void* pObject, WNDPROC pfnProc) {
    SetWindowLongPtrW(hControl, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pObject));
    return reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hControl, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pfnProc)));
}
