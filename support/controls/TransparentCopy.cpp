/*
 * Draws an image with see-through parts by means of a monochrome mask: MakeColorMask marks the key
 * colour, and TransparentCopy combines mask, image and destination in three blits.
 */
#include "TransparentCopy.h"

#include "GdiObjects.h"

namespace {
const DWORD ROP_DEST_AND_NOT_SOURCE = 0x00220326;
}

HBITMAP MakeColorMask(HDC hdcImage, int cx, int cy, COLORREF crKey) {
    CCreatedDC dcMask(CreateCompatibleDC(hdcImage));
    CBitmap mask(CreateBitmap(cx, cy, 1, 1, nullptr));
    if (!dcMask.Get() || !mask) return nullptr;
    CSelectObject selMask(dcMask, mask);
    // A blit from colour to monochrome sets a pixel to 1 where it equals the source context's
    // background colour, so the key colour is put there for the copy.
    COLORREF crOldBk = SetBkColor(hdcImage, crKey);
    BitBlt(dcMask, 0, 0, cx, cy, hdcImage, 0, 0, SRCCOPY);
    SetBkColor(hdcImage, crOldBk);
    // The caller takes over the bitmap and has to delete it.
    return mask.Detach();
}

BOOL TransparentCopy(HDC hdcDest, int x, int y, int cx, int cy, HDC hdcImage, COLORREF crKey) {
    CBitmap mask(MakeColorMask(hdcImage, cx, cy, crKey));
    CCreatedDC dcMask(CreateCompatibleDC(hdcImage));
    if (!mask.Get() || !dcMask.Get()) return FALSE;
    CSelectObject selMask(dcMask, mask);
    // Monochrome to colour: 1 bits take the background colour, 0 bits the text colour.
    COLORREF crDestText = SetTextColor(hdcDest, RGB(0, 0, 0));
    COLORREF crDestBk = SetBkColor(hdcDest, RGB(255, 255, 255));
    COLORREF crImageText = SetTextColor(hdcImage, RGB(0, 0, 0));
    COLORREF crImageBk = SetBkColor(hdcImage, RGB(255, 255, 255));
    // Where the mask is 1 it acts as white: the destination stays, the image turns black, and the
    // OR adds nothing. Where it is 0 the destination turns black, the image stays, and the OR puts
    // it in. The image must be cleared before the last step.
    BOOL bOk = BitBlt(hdcDest, x, y, cx, cy, dcMask, 0, 0, SRCAND) &&
               BitBlt(hdcImage, 0, 0, cx, cy, dcMask, 0, 0, ROP_DEST_AND_NOT_SOURCE) &&
               BitBlt(hdcDest, x, y, cx, cy, hdcImage, 0, 0, SRCPAINT);
    SetTextColor(hdcImage, crImageText);
    SetBkColor(hdcImage, crImageBk);
    SetTextColor(hdcDest, crDestText);
    SetBkColor(hdcDest, crDestBk);
    return bOk;
}
