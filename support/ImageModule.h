// The module that bitmaps and icons load from when an object names none: the driver's bitmap
// library while one is lent to the module, else the resource module.
#pragma once
#include <windows.h>

#include "ModuleState.h"

inline HINSTANCE ImageModuleOr(HINSTANCE hOwn) {
    if (hOwn) return hOwn;
    HMODULE hBitmap = GetBitmapModuleHandle();
    return hBitmap ? hBitmap : GetResourceModuleHandle();
}
