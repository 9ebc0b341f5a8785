// Owners of menus and icons: DestroyMenu or DestroyIcon once at the end.
#pragma once
#include <windows.h>

#include "CIconOwner.h"
#include "COwnedHandle.h"

struct MenuTraits {
    static bool IsValid(HMENU h) { return h != nullptr; }
    static BOOL Free(HMENU h) { return DestroyMenu(h); }
};

using CMenuOwner = COwnedHandle<HMENU, MenuTraits>;
