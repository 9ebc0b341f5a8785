// Owners of menus, icons and file searches: DestroyMenu, DestroyIcon or FindClose once at the end.
#pragma once
#include <windows.h>

#include "CIconOwner.h"
#include "COwnedHandle.h"

struct MenuTraits {
    static bool IsValid(HMENU h) { return h != nullptr; }
    static BOOL Free(HMENU h) { return DestroyMenu(h); }
};

using CMenuOwner = COwnedHandle<HMENU, MenuTraits>;

struct FindTraits {
    static bool IsValid(HANDLE h) { return h && h != INVALID_HANDLE_VALUE; }
    static BOOL Free(HANDLE h) { return FindClose(h); }
};

using CFindHandle = COwnedHandle<HANDLE, FindTraits>;
