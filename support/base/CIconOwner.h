// Owns an icon made by LoadImage, CreateIconIndirect or a shell call and destroys it once.
#pragma once
#include <windows.h>

#include "COwnedHandle.h"

struct IconTraits {
    static bool IsValid(HICON h) { return h != nullptr; }
    static BOOL Free(HICON h) { return DestroyIcon(h); }
};

using CIconOwner = COwnedHandle<HICON, IconTraits>;
