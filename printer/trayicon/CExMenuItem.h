// One owner-drawn extension item of the tray menu: its command id, picture and text.
#pragma once
#include <windows.h>

#include <string>

#include "GdiObjects.h"

struct CExMenuItem {
    UINT uId = 0;
    CBitmap bitmap;  // may be empty
    std::wstring text;
};
