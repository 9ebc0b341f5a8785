// The low-ink and empty marks of the ink meter: bitmaps of four sizes in the meter's module.
#include "GdiObjects.h"
#include "InkMeterControl.h"
#include "InkMeterState.h"

namespace {
const int MARK_SIZES = 4;
const int MARK_SIZE_STEP = 4;  // ids of one kind: base, base + 4, base + 8, base + 12
const int MARK_MASK_OFFSET = 2;

CBitmap LoadMarkBitmap(HINSTANCE hModule, int iId) {
    // A null module must not reach LoadBitmapA, which would then look among the system's
    // predefined bitmaps.
    return CBitmap(hModule ? LoadBitmapA(hModule, MAKEINTRESOURCEA(iId)) : nullptr);
}
}  // namespace

BOOL ChooseInkMark(InkMeterState& st, int iBase, int iMaxWidth, int iMaxHeight, int* piImageHeight) {
    BOOL bFound = FALSE;
    for (int s = 0; s < MARK_SIZES; ++s) {
        const int iId = iBase + MARK_SIZE_STEP * s;
        CBitmap bmp = LoadMarkBitmap(st.hModule, iId);
        BITMAP bm{};
        if (!bmp.Get() || !GetObjectA(bmp, sizeof bm, &bm)) continue;
        bFound = TRUE;
        // Set before the size test, so when nothing fits the id ends on the last bitmap found,
        // while iMarkSize keeps its earlier value.
        st.iMarkId = iId;
        *piImageHeight = bm.bmHeight;
        // If the widths were 48, 32, 24 and 16, a limit of 30 would stop at the third, id iBase +
        // 8.
        if (bm.bmWidth <= iMaxWidth && (iMaxHeight <= 0 || bm.bmHeight <= iMaxHeight)) {
            st.iMarkSize = bm.bmWidth;
            break;
        }
    }
    return bFound;
}

void DrawInkMark(HDC hdc, const InkMeterState& st, int x, int y) {
    if (st.iMarkSize <= 0) return;
    CBitmap image = LoadMarkBitmap(st.hModule, st.iMarkId);
    CBitmap mask = LoadMarkBitmap(st.hModule, st.iMarkId + MARK_MASK_OFFSET);
    CCreatedDC dcMark(CreateCompatibleDC(hdc));
    if (!dcMark.Get()) return;
    // The mask goes first: MERGEPAINT turns the target white where the mask is black, and SRCAND
    // then lays the image on that white.
    if (mask.Get()) {
        CSelectObject sel(dcMark, mask);
        BitBlt(hdc, x, y, st.iMarkSize, st.iMarkSize, dcMark, 0, 0, MERGEPAINT);
    }
    if (image.Get()) {
        CSelectObject sel(dcMark, image);
        BitBlt(hdc, x, y, st.iMarkSize, st.iMarkSize, dcMark, 0, 0, SRCAND);
    }
}
