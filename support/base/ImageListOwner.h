// Owner of an image list: ImageList_Destroy once at the end. A list view given the image list
// must have LVS_SHAREIMAGELISTS, so that it leaves the list to this owner.
#pragma once
#include <windows.h>

#include <commctrl.h>

#include "COwnedHandle.h"

struct ImageListTraits {
    static bool IsValid(HIMAGELIST h) { return h != nullptr; }
    static BOOL Free(HIMAGELIST h) { return ImageList_Destroy(h); }
};

using CImageListOwner = COwnedHandle<HIMAGELIST, ImageListTraits>;
