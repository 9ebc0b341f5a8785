// The module that bitmaps and icons load from when an object names none: the driver's bitmap
// library while one is lent to the module, else the resource module.
#pragma once
#include <windows.h>

#include "ModuleFlags.h"
#include "Owners.h"

inline HINSTANCE ImageModuleOr(HINSTANCE hOwn) {
    if (hOwn) return hOwn;
    HMODULE hBitmap = GetBitmapModuleHandle();
    return hBitmap ? hBitmap : GetResourceModuleHandle();
}

// Loads an icon resource of the module at cx x cy, draws it at (x, y) and destroys it; a missing
// icon draws nothing.
inline void DrawResourceIcon(HDC hdc, HINSTANCE hModule, int iId, int x, int y, int cx, int cy) {
    const CIconOwner icon(
        static_cast<HICON>(LoadImageW(hModule, MAKEINTRESOURCEW(iId), IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR)));
    if (icon) DrawIconEx(hdc, x, y, icon.Get(), cx, cy, 0, nullptr, DI_NORMAL);
}
