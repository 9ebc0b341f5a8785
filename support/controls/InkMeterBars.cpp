// The ink meter's bar kinds (level bar, cartridge bar, per-colour bar, capacity bar): a column
// with a lid in a 45-degree oblique view, filled to the level shown.
#include <algorithm>
#include <initializer_list>
#include <cstdio>

#include "GdiObjects.h"
#include "InkMeterControl.h"
#include "InkMeterState.h"

namespace {

// Serves both as the height of the strip and as the limit that the text height must meet in
// DrawPercent.
const int PERCENT_STRIP_HEIGHT = 15;
const int MARK_INSIDE_MIN_HEIGHT = 15;

enum BarKind { BAR_LEVEL, BAR_CARTRIDGE, BAR_COLOR, BAR_CAPACITY };

struct Stripes {
    int iCount;
    int iShare;  // percent of the bar width
    // Set where the rounded shares add up to more than 100, as with 3 x 34 or 6 x 17; the last
    // stripe then ends at the bar's edge instead of past it.
    bool bLastToEdge;
    int aiColor[6];  // ink colour indexes (0 = white)
};

// Cartridge types: stripes from left to right. Unknown types get white stripes, as many as the
// largest row of this table at most.
Stripes StripesOf(int iType) {
    switch (iType) {
    case 2: return {2, 50, false, {2, 5}};
    case 3: return {2, 50, false, {3, 6}};
    case 4: return {3, 34, true, {2, 3, 4}};
    case 5: return {4, 25, false, {2, 4, 1, 3}};
    case 6: return {5, 20, false, {2, 5, 3, 6, 4}};
    case 7: return {6, 17, true, {2, 5, 3, 6, 7, 4}};
    case 8: return {4, 25, false, {1, 3, 2, 4}};
    // The clamp keeps the stripe count within aiColor, which DrawStripes indexes up to iCount - 1.
    default: return {std::clamp(iType - 1, 0, 6), 0, false, {}};
    }
}

BarKind KindOf(int iCmd) {
    // The tests rely on the numeric order of the commands: everything up to INKCMD_LEVELBAR_EMPTY
    // is a level bar, and what no test catches counts as a capacity bar.
    if (iCmd <= INKCMD_LEVELBAR_EMPTY || iCmd == INKCMD_LEVELBAR_MARK) return BAR_LEVEL;
    if ((iCmd >= INKCMD_CARTRIDGE_SETUP && iCmd <= INKCMD_CARTRIDGE_EMPTY) || iCmd == INKCMD_CARTRIDGE_MARK)
        return BAR_CARTRIDGE;
    if (iCmd >= INKCMD_COLORBAR_SETUP && iCmd <= INKCMD_COLORBAR_EMPTY) return BAR_COLOR;
    return BAR_CAPACITY;
}

int LowestLevel(const InkMeterState& st, int iFirst, int iLast) {
    // Levels above 12 are not read. An empty range, such as 2 to 1 for cartridge type 1, gives 0,
    // and the starting value caps the result at 100.
    iLast = std::min(iLast, 12);
    if (iLast < iFirst) return 0;
    int iLow = 100;
    for (int n = iFirst; n <= iLast; ++n) iLow = std::min(iLow, st.Level(n));
    return iLow;
}

int LevelShown(const InkMeterState& st, BarKind kind) {
    switch (kind) {
    case BAR_LEVEL: return st.Level(1);
    case BAR_COLOR: return st.Level(st.iType);
    case BAR_CAPACITY: return st.Level(st.iSlot);
    case BAR_CARTRIDGE:
        // One column stands for several inks, so the lowest level decides. Type 2 pairs levels 2
        // and 5: with 60 and 25 the bar shows 25. The other known types read as many levels as
        // they have stripes, starting at level 2.
        if (st.iType == 2 || st.iType == 3) return std::min(st.Level(st.iType), st.Level(st.iType + 3));
        if (st.iType == 5 || st.iType == 8) return LowestLevel(st, 2, 5);
        return LowestLevel(st, 2, st.iType);
    }
    return 0;
}

// The mark shown: 0 none, else INK_MARK_LOW or INK_MARK_EMPTY.
int MarkOf(const InkMeterState& st) {
    // The low and empty commands fix the mark themselves; the mark commands take it from the
    // state, where variant 0 is the low mark and bMarkOn can switch it off.
    switch (st.iLastCommand) {
    case INKCMD_LEVELBAR_LOW:
    case INKCMD_CARTRIDGE_LOW:
    case INKCMD_COLORBAR_LEVEL_LOW:
    case INKCMD_CAPACITY_LOW: return INK_MARK_LOW;
    case INKCMD_LEVELBAR_EMPTY:
    case INKCMD_CARTRIDGE_EMPTY:
    case INKCMD_COLORBAR_EMPTY:
    case INKCMD_CAPACITY_EMPTY: return INK_MARK_EMPTY;
    case INKCMD_CAPACITY_MARK:
    case INKCMD_LEVELBAR_MARK:
    case INKCMD_CARTRIDGE_MARK: return st.bMarkOn ? (st.iMarkVariant == 0 ? INK_MARK_LOW : INK_MARK_EMPTY) : 0;
    default: return 0;
    }
}

bool IsHatched(int iCmd) {
    return iCmd == INKCMD_CAPACITY_MARK || iCmd == INKCMD_LEVELBAR_MARK || iCmd == INKCMD_CARTRIDGE_MARK;
}

void FillSolid(HDC hdc, const RECT& rc, COLORREF cr) {
    // Callers pass parts that may have no height, such as the ink of an empty bar, so an empty
    // rectangle is skipped before a brush is made.
    if (rc.right <= rc.left || rc.bottom <= rc.top) return;
    CBrush brush(CreateSolidBrush(cr));
    FillRect(hdc, &rc, brush);
}

void FillPattern(HDC hdc, const RECT& rc, COLORREF cr, bool bDots) {
    if (rc.right <= rc.left || rc.bottom <= rc.top) return;
    CBrush brush;
    if (bDots) {
        // A dot every fourth pixel.
        brush.Reset(CreateMonoPatternBrush({0xEE, 0xFF, 0xFF, 0xFF, 0xEE, 0xFF, 0xFF, 0xFF}));
    } else {
        brush.Reset(CreateHatchBrush(HS_DIAGCROSS, cr));
    }
    // A monochrome pattern brush takes its two colours from the DC's text and back colours, and a
    // hatch brush fills its gaps with the back colour only in OPAQUE mode. The three settings are
    // put back because the DC is shared with later drawing.
    COLORREF crText = SetTextColor(hdc, cr);
    COLORREF crBk = SetBkColor(hdc, RGB(0xFF, 0xFF, 0xFF));
    int iMode = SetBkMode(hdc, OPAQUE);
    FillRect(hdc, &rc, brush);
    SetBkMode(hdc, iMode);
    SetBkColor(hdc, crBk);
    SetTextColor(hdc, crText);
}

// A ramp of the grey palette from light at the top to dark at the bottom.
void FillGreyRamp(HDC hdc, const RECT& rc) {
    const int iRows = rc.bottom - rc.top;
    for (int y = 0; y < iRows; ++y) {
        // The grey falls from 251 in the first row towards black: with 63 rows the last one has 63
        // - 62 = 1, which gives 4.
        const BYTE b = static_cast<BYTE>(MulDiv(63 - y * 63 / std::max(iRows, 1), 255, 64));
        FillSolid(hdc, RECT{rc.left, rc.top + y, rc.right, rc.top + y + 1}, RGB(b, b, b));
    }
}

void Line(HDC hdc, int x1, int y1, int x2, int y2, COLORREF cr) {
    CPen pen(CreatePen(PS_SOLID, 1, cr));
    CSelectObject sel(hdc, pen);
    MoveToEx(hdc, x1, y1, nullptr);
    LineTo(hdc, x2, y2);
}

void FillPoly(HDC hdc, std::initializer_list<POINT> points, COLORREF cr) {
    // Room for six points, with no check, so longer lists must not be passed. The pen has the fill
    // colour so that the outline leaves no rim of its own.
    POINT pts[6];
    int n = 0;
    for (POINT p : points) pts[n++] = p;
    CBrush brush(CreateSolidBrush(cr));
    CPen pen(CreatePen(PS_SOLID, 1, cr));
    CSelectObject selBrush(hdc, brush);
    CSelectObject selPen(hdc, pen);
    Polygon(hdc, pts, n);
}

// One part of the front face: ink below the level top, white above (button face while hidden).
void FillFront(HDC hdc, const InkMeterState& st, const RECT& rc, int iLevelTop, COLORREF crInk, int iInkIndex) {
    RECT rcEmpty = rc, rcInk = rc;
    // The level top is clamped to this part, so ink and empty area meet without a gap or overlap
    // even when the level lies outside; a full or empty bar leaves one of them with no height.
    rcEmpty.bottom = rcInk.top = std::clamp(iLevelTop, static_cast<int>(rc.top), static_cast<int>(rc.bottom));
    const int iCmd = st.iLastCommand;
    if (!st.bShown) {
        FillSolid(hdc, rc, GetSysColor(COLOR_BTNFACE));
        return;
    }
    // Hatching takes precedence over the grey ramp of ink index 11. The empty area is dotted for
    // the capacity and level bar marks only; a cartridge mark keeps it white.
    if (IsHatched(iCmd))
        FillPattern(hdc, rcInk, crInk, false);
    else if (iInkIndex == 11)
        FillGreyRamp(hdc, rcInk);
    else
        FillSolid(hdc, rcInk, crInk);
    if (iCmd == INKCMD_CAPACITY_MARK || iCmd == INKCMD_LEVELBAR_MARK)
        FillPattern(hdc, rcEmpty, RGB(0x80, 0x80, 0x80), true);
    else
        FillSolid(hdc, rcEmpty, RGB(0xFF, 0xFF, 0xFF));
}

void DrawPercent(HDC hdc, int iLevel, const RECT& rcStrip, bool bWholeWidth) {
    wchar_t szText[8];
    _snwprintf(szText, 8, L"%d%%", iLevel);
    const int iWidth = rcStrip.right - rcStrip.left;
    CFont font;
    SIZE size{};
    // Tries sizes from 9 points down and keeps the first that fits the strip; if none does, the
    // 1-point font remains. At 96 dpi 9 points are 12 pixels.
    for (int iPoints = 9; iPoints >= 1; --iPoints) {
        font.Reset(CreateFontW(-MulDiv(iPoints, GetDeviceCaps(hdc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                               FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                               DEFAULT_PITCH | FF_SWISS, L"Arial"));
        // Selected inside the loop body so that the font is out of the DC before the next Reset
        // replaces it.
        CSelectObject sel(hdc, font);
        GetTextExtentPoint32W(hdc, szText, lstrlenW(szText), &size);
        if (size.cx <= iWidth && size.cy <= PERCENT_STRIP_HEIGHT) break;
    }
    FillSolid(hdc, rcStrip, bWholeWidth ? GetSysColor(COLOR_BTNFACE) : RGB(0xFF, 0xFF, 0xFF));
    CSelectObject sel(hdc, font);
    COLORREF crText = SetTextColor(hdc, bWholeWidth ? GetSysColor(COLOR_BTNTEXT) : RGB(0, 0, 0));
    int iMode = SetBkMode(hdc, TRANSPARENT);
    RECT rc = rcStrip;
    DrawTextW(hdc, szText, -1, &rc, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    SetBkMode(hdc, iMode);
    SetTextColor(hdc, crText);
}

// The button colours of a bar's faces and edges.
struct BarColors {
    COLORREF crFace = GetSysColor(COLOR_BTNFACE);
    COLORREF crShadow = GetSysColor(COLOR_BTNSHADOW);
    COLORREF crHighlight = GetSysColor(COLOR_BTNHIGHLIGHT);
};

// The five scale ticks at the left of the column, with their highlight while not shown.
void DrawScaleTicks(HDC hdc, const InkMeterState& st, const RECT& R, int d, int iFilled, COLORREF crPen) {
    const COLORREF crTick = (st.bBackgroundSet && st.crBackground == RGB(0, 0, 0)) ? RGB(0xFF, 0xFF, 0xFF) : crPen;
    for (int k = 0; k <= 4; ++k) {
        // Uses the same origin and height as iLevelTop, so the ticks mark levels 100, 75, 50, 25
        // and 0. With iFilled = 80 they lie 0, 20, 40, 60 and 80 pixels below the top.
        const int y = R.top + 3 * d / 2 + (25 * k * iFilled) / 100;
        Line(hdc, R.left + 1, y, R.left + 5, y, crTick);
        if (!st.bShown) Line(hdc, R.left + 2, y + 1, R.left + 6, y + 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    }
}

void DrawLid(HDC hdc, const RECT& R, int d, const BarColors& colors) {
    // The lid consists of a top face slanted right by d, a front band and a shaded side. The band
    // reaches slightly past the column's top for larger d, so the column, drawn later, covers the
    // seam.
    FillPoly(hdc, {{R.left + d, R.top}, {R.right, R.top}, {R.right - d, R.top + d}, {R.left, R.top + d}},
             colors.crFace);
    FillSolid(hdc, RECT{R.left, R.top + d, R.right - d, R.top + d + 6 * d / 10}, colors.crFace);
    FillPoly(hdc,
             {{R.right - d, R.top + d}, {R.right, R.top}, {R.right, R.top + d / 2}, {R.right - d, R.top + 3 * d / 2}},
             colors.crShadow);
    Line(hdc, R.left, R.top + d, R.left + d, R.top, colors.crHighlight);
    Line(hdc, R.left + d, R.top, R.right, R.top, colors.crHighlight);
}

// A cartridge's front in its colour stripes, with the marks between them below the column.
void DrawStripes(HDC hdc, const InkMeterState& st, const RECT& R, int d, const RECT& rcFront, COLORREF crPen,
                 const BarColors& colors) {
    const int iTop = rcFront.top, iBottom = rcFront.bottom;
    const Stripes stripes = StripesOf(st.iType);
    const int b = R.right - R.left - d + 1;
    for (int i = 0; i < stripes.iCount; ++i) {
        // Stripe edges are percentages of b. For type 4 with b = 60 the stripes start at 0, 20 and
        // 40, and the last ends at 60, where its share alone would give 61.
        const int x1 = R.left + b * stripes.iShare * i / 100;
        const bool bLast = i == stripes.iCount - 1;
        const int x2 = (bLast && stripes.bLastToEdge) ? R.left + b : R.left + stripes.iShare * (i + 1) * b / 100;
        const int iIndex = stripes.aiColor[i];
        const COLORREF crInk = iIndex ? st.InkColor(iIndex) : RGB(0xFF, 0xFF, 0xFF);
        FillFront(hdc, st, RECT{x1, iTop, std::min(x2, static_cast<int>(rcFront.right)), iBottom}, st.iLevelTop, crInk,
                  iIndex);
        Line(hdc, x2 - 1, iTop, x2 - 1, iBottom, colors.crHighlight);
        Line(hdc, x1, iTop, x1, iBottom, colors.crShadow);
    }
    for (int k = 1; k < stripes.iCount; ++k) {
        const int x = R.left + k * stripes.iShare * b / 100;
        // The separators use the rows just below the column's bottom edge; LineTo leaves out its
        // end point, so they are two pixels high.
        Line(hdc, x, iBottom + 1, x, iBottom + 3, crPen);
    }
}

// The side face, slanted up by d: shadow below the level, face above; and the column's bottom edge.
void DrawSideFace(HDC hdc, const InkMeterState& st, const RECT& R, int d, const RECT& rcFront,
                  const BarColors& colors) {
    const int iTop = rcFront.top, iBottom = rcFront.bottom;
    const int xs = rcFront.right, xe = R.right;
    // The level is clamped as in FillFront, so the change of shade on the side meets the ink edge
    // on the front.
    const int yLevel = std::clamp(st.iLevelTop, iTop, iBottom);
    FillPoly(hdc, {{xs, iTop}, {xe, iTop - d}, {xe, yLevel - d}, {xs, yLevel}}, colors.crFace);
    FillPoly(hdc, {{xs, yLevel}, {xe, yLevel - d}, {xe, iBottom - d}, {xs, iBottom}}, colors.crShadow);
    Line(hdc, xs, iTop, xs, iBottom, colors.crShadow);
    Line(hdc, xe, iTop - d, xe, iBottom - d, colors.crHighlight);
    Line(hdc, R.left, iBottom, xs, iBottom, st.crBackground);
    Line(hdc, R.left + 1, iBottom + 1, xs + 1, iBottom + 1, colors.crShadow);
    Line(hdc, xe + 1, iTop - d + 1, xe + 1, iBottom - d + 1, colors.crShadow);
}

// The ink mark (inside the empty part when it is high enough, else at the bottom) and the
// percentage strip of the low-ink commands.
void DrawMarkAndPercent(HDC hdc, InkMeterState& st, int iLevel, const RECT& rcFront) {
    const int iTop = rcFront.top, iBottom = rcFront.bottom, iCmd = st.iLastCommand;
    // Holds the x, y and size of the mark just drawn. Zeros mean no mark, and the percentage strip
    // below uses the size to tell the two cases apart.
    st.aiMarkPlace[0] = st.aiMarkPlace[1] = st.aiMarkPlace[2] = 0;
    const int iMark = st.bShown ? MarkOf(st) : 0;
    const int iColumnWidth = rcFront.right - rcFront.left;
    if (iMark) {
        const int iEmptyHeight = st.iLevelTop - iTop;
        const bool bInside = iEmptyHeight >= MARK_INSIDE_MIN_HEIGHT;
        int iImageHeight = 0;
        if (ChooseInkMark(st, iMark, iColumnWidth, bInside ? iEmptyHeight : 0, &iImageHeight)) {
            // Centres the mark on the front: a 16-pixel mark in a 40-pixel column starts 12 pixels
            // in. It sits at the top of the empty part when at least 15 pixels are free there,
            // else at the column's foot.
            st.aiMarkPlace[0] = rcFront.left + (iColumnWidth - st.iMarkSize) / 2;
            st.aiMarkPlace[1] = bInside ? iTop + 1 : std::max(iBottom - st.iMarkSize, 0);
            st.aiMarkPlace[2] = st.iMarkSize;
            DrawInkMark(hdc, st, st.aiMarkPlace[0], st.aiMarkPlace[1]);
        }
    }
    const bool bPercent = st.bShown && st.bShowPercent &&
                          (iCmd == INKCMD_COLORBAR_LEVEL_LOW || iCmd == INKCMD_CAPACITY_LOW ||
                           (iCmd == INKCMD_CARTRIDGE_LOW && (st.iType == 2 || st.iType == 3)));
    if (bPercent) {
        // The percentage goes directly under the mark, or at the top of the column when no mark
        // was placed.
        const int yStrip = st.aiMarkPlace[2] ? st.aiMarkPlace[1] + st.aiMarkPlace[2] : iTop;
        const RECT rcStrip{rcFront.left, yStrip, rcFront.right, yStrip + PERCENT_STRIP_HEIGHT};
        DrawPercent(hdc, iLevel, rcStrip, rcFront.left <= st.rcClient.left && rcFront.right >= st.rcClient.right);
    }
}

}  // namespace

// Draws the whole bar from the state: it fixes the depth and the level row, then paints ticks,
// lid, front, side and finally mark and percentage, as later parts overlap earlier ones. The level
// row is kept in st.iLevelTop, which the helpers read, so it must be set before they run.
void DrawInkBar(HDC hdc, InkMeterState& st) {
    RECT R = st.rcClient;
    const int iCmd = st.iLastCommand;
    const BarKind kind = KindOf(iCmd);
    const bool bBlackOrWhiteBack =
        st.bBackgroundSet && (st.crBackground == RGB(0xFF, 0xFF, 0xFF) || st.crBackground == RGB(0, 0, 0));
    const COLORREF crPen = IsHatched(iCmd) ? (bBlackOrWhiteBack ? RGB(0xC0, 0xC0, 0xC0) : RGB(0xFF, 0xFF, 0xFF))
                                           : GetSysColor(COLOR_WINDOWTEXT);
    // The depth of the oblique view follows the smaller of the two proportions: a client area of
    // 70 x 200 gives min(11, 21) = 11. It is taken before a level bar is narrowed by a quarter of
    // its width on both sides.
    const int d = std::min((R.right - R.left) / 7 + 1, (R.bottom - R.top) / 10 + 1);
    if (kind == BAR_LEVEL) InflateRect(&R, -(R.right - R.left) / 4, 0);
    const int iHeight = R.bottom - R.top;
    const int h = R.bottom - 3 * d / 2 - R.top - 2;
    int iFilled = h;
    if (kind == BAR_CAPACITY) {
        // A capacity bar is shortened in proportion to its capacity; when bottom-aligned it moves
        // down by the height it lost.
        iFilled = h * st.iCapacity / 100;
        if (st.bBottomAligned) OffsetRect(&R, 0, h - iFilled);
    }
    const int iLevel = LevelShown(st, kind);
    // The row where the ink begins. With R.top = 0, a height of 200 and d = 11, h is 182; level 25
    // then gives 75 * 182 / 100 = 136, plus 16 for the lid, so 152.
    st.iLevelTop = (100 - iLevel) * iFilled / 100 + 3 * d / 2 + R.top;
    DrawScaleTicks(hdc, st, R, d, iFilled, crPen);

    // The ticks are drawn before this step because they use the five pixels given up here on the
    // left; the two on the right leave room for the outer shadow line of the side face.
    R.left += 5;
    R.right -= 2;
    const BarColors colors;
    DrawLid(hdc, R, d, colors);

    // The column.
    const int iTop = R.top + 3 * d / 2;
    const int iBottom = kind == BAR_CAPACITY ? iTop + (iHeight - 2) * st.iCapacity / 100 - 1 : R.bottom - 3;
    // A column this low is not drawn, so only the ticks and the lid appear and the stored mark
    // place stays unchanged.
    if (iBottom - iTop < 2) return;
    const RECT rcFront{R.left, iTop, R.right - d, iBottom};
    if (kind == BAR_CARTRIDGE) {
        DrawStripes(hdc, st, R, d, rcFront, crPen, colors);
    } else {
        const int iIndex = kind == BAR_LEVEL ? 1 : st.iType;
        const COLORREF crInk = kind == BAR_LEVEL ? (st.bShown ? RGB(0, 0, 0) : colors.crFace) : st.InkColor(iIndex);
        FillFront(hdc, st, rcFront, st.iLevelTop, crInk, kind == BAR_LEVEL ? 0 : iIndex);
    }
    Line(hdc, R.left, iTop, R.left, iBottom, crPen);
    // The line that marks the ink surface is left out when the level lies on or beyond an edge of
    // the column, where it would overdraw the border.
    if (st.iLevelTop > iTop && st.iLevelTop < iBottom)
        Line(hdc, R.left + 1, st.iLevelTop, rcFront.right, st.iLevelTop, colors.crFace);
    DrawSideFace(hdc, st, R, d, rcFront, colors);
    DrawMarkAndPercent(hdc, st, iLevel, rcFront);
}
