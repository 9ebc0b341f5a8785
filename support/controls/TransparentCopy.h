// Copies an image onto a context except for the pixels of one key colour, which leave the
// destination as it is (mask AND, inverted-mask AND, OR).
#pragma once
#include <windows.h>

// hdcImage's pixels of colour crKey are cleared in the image (it is changed).
BOOL TransparentCopy(HDC hdcDest, int x, int y, int cx, int cy, HDC hdcImage, COLORREF crKey);
// The monochrome mask of an image in which the pixels of colour crKey are 1.
HBITMAP MakeColorMask(HDC hdcImage, int cx, int cy, COLORREF crKey);
