/*
 * Holds the window procedure of a meter control and turns each WM_USER command into a change of
 * the per-window InkMeterState. A command passes IsCommandValid before ApplyCommand writes it to
 * the state, and a repaint is requested if the state then differs. Painting happens later, in
 * WM_PAINT, where PaintInkMeter picks a painter from the last command stored and builds the
 * picture off screen before copying it to the window. The state is created in WM_CREATE and freed
 * in WM_DESTROY, so the other handlers depend on finding it.
 */
#include "InkMeterControl.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "ControlState.h"
#include "GdiObjects.h"
#include "InkMeterState.h"
#include "TransparentCopy.h"

namespace {

const int GREY_PALETTE_ENTRIES = 64;

// The local struct has the layout of LOGPALETTE, which declares room for one entry only. Entry i
// gets the grey i * 255 / 64, rounded: entry 32 is 128 and the last one, 63, is 251, so pure white
// is not among them.
HPALETTE CreateGreyPalette() {
    struct {
        WORD wVersion;
        WORD wCount;
        PALETTEENTRY entries[GREY_PALETTE_ENTRIES];
    } pal{0x300, GREY_PALETTE_ENTRIES, {}};
    for (int i = 0; i < GREY_PALETTE_ENTRIES; ++i) {
        const BYTE b = static_cast<BYTE>(MulDiv(i, 255, GREY_PALETTE_ENTRIES));
        pal.entries[i] = {b, b, b, 0};
    }
    return CreatePalette(reinterpret_cast<const LOGPALETTE*>(&pal));
}

void ClampLevels(InkMeterState& st) {
    for (int& iLevel : st.aiLevel) iLevel = std::clamp(iLevel, 0, 100);
}

// Cartridge levels 2 to n + 1 (n = 6 for cartridge type 7, else 5).
int CartridgeLevelCount(const InkMeterState& st) { return st.iType == 7 ? 6 : 5; }

// Without a record each level gets iFixed. Type 7 writes levels 2 to 7; other types write 2 to 6
// and leave level 7 as it was.
void SetCartridgeLevels(InkMeterState& st, const InkMeterData* pData, int iFixed) {
    for (int n = 2; n <= CartridgeLevelCount(st) + 1; ++n) st.SetLevel(n, pData ? pData->Level(n) : iFixed);
}

bool IsLevelIndex(int n) { return n >= 1 && n <= 12; }

// The listed commands work from the state or from constants alone, so their lParam may be null.
// Codes outside the command range also count as needing no record.
bool ReadsRecord(int iCode) {
    switch (iCode) {
    case INKCMD_LEVELBAR_LOW:
    case INKCMD_LEVELBAR_EMPTY:
    case INKCMD_NONE:
    case INKCMD_CARTRIDGE_EMPTY:
    case INKCMD_COLORBAR_EMPTY:
    case INKCMD_CAPACITY_EMPTY:
    case INKCMD_PERCENT_OFF:
    case INKCMD_TANK_EMPTY:
    case INKCMD_LIGHT_GREY: return false;
    default: return iCode >= INKCMD_LEVELBAR_SETUP && iCode <= INKCMD_LIGHT_GREY;
    }
}

// A command whose ink type or slot lies outside levels 1 to 12, or that needs a record and has
// none, is ignored.
bool IsCommandValid(const InkMeterState& st, int iCode, const InkMeterData* pData) {
    // This test has to come first, because the set-up cases below dereference pData.
    if (ReadsRecord(iCode) && !pData) return false;
    switch (iCode) {
    // A set-up is checked by the index it brings, the commands that follow it by the index the
    // set-up stored.
    case INKCMD_COLORBAR_SETUP: return IsLevelIndex(pData->iType);
    case INKCMD_COLORBAR_LEVEL:
    case INKCMD_COLORBAR_LEVEL_LOW:
    case INKCMD_COLORBAR_EMPTY: return IsLevelIndex(st.iType);
    case INKCMD_CAPACITY_SETUP:
    case INKCMD_TANK_SETUP: return IsLevelIndex(pData->iSlot);
    case INKCMD_CAPACITY_LEVEL:
    case INKCMD_CAPACITY_LOW:
    case INKCMD_CAPACITY_EMPTY:
    case INKCMD_CAPACITY_MARK:
    case INKCMD_TANK_LEVEL:
    case INKCMD_TANK_LOW:
    case INKCMD_TANK_EMPTY:
    case INKCMD_TANK_MARK: return IsLevelIndex(st.iSlot);
    default: return true;
    }
}

// Expects a command that IsCommandValid has accepted, since pData is dereferenced here without a
// test. Any command also sets bShown, so ink colours return after WM_ENABLE has switched them off.
void ApplyCommand(InkMeterState& st, int iCode, const InkMeterData* pData) {
    st.iLastCommand = iCode;
    st.bShown = 1;
    switch (iCode) {
    case INKCMD_LEVELBAR_SETUP:
        st.iType = pData->iType;
        st.hModule = pData->BarModule();
        st.SetLevel(1, 0);
        break;
    case INKCMD_LEVELBAR_LEVEL: st.SetLevel(1, pData->Level(1)); break;
    case INKCMD_LEVELBAR_LOW: st.SetLevel(1, 5); break;
    case INKCMD_LEVELBAR_EMPTY: st.SetLevel(1, 0); break;
    case INKCMD_CARTRIDGE_SETUP:
        st.iType = pData->iType;
        st.hModule = pData->BarModule();
        for (int n = 2; n <= 7; ++n) st.SetLevel(n, 0);
        break;
    case INKCMD_CARTRIDGE_LEVELS: SetCartridgeLevels(st, pData, 0); break;
    // Types 2 and 3 show the levels of the record; for the others a null record makes
    // SetCartridgeLevels write 5 percent everywhere.
    case INKCMD_CARTRIDGE_LOW: SetCartridgeLevels(st, (st.iType == 2 || st.iType == 3) ? pData : nullptr, 5); break;
    case INKCMD_CARTRIDGE_EMPTY: SetCartridgeLevels(st, nullptr, 0); break;
    case INKCMD_COLORBAR_SETUP:
        st.iType = pData->iType;
        st.hModule = pData->BarModule();
        st.SetLevel(st.iType, 0);
        break;
    case INKCMD_COLORBAR_LEVEL:
    case INKCMD_COLORBAR_LEVEL_LOW: st.SetLevel(st.iType, pData->Level(st.iType)); break;
    case INKCMD_COLORBAR_EMPTY: st.SetLevel(st.iType, 0); break;
    case INKCMD_CAPACITY_SETUP:
    case INKCMD_TANK_SETUP:
        st.iType = pData->iType;
        // The slot is taken from the record because st.iSlot still holds the previous one until
        // two lines below.
        st.SetLevel(pData->iSlot, 0);
        st.hModule = pData->hModule;
        st.iSlot = pData->iSlot;
        st.iCapacity = pData->iCapacity;
        st.bBottomAligned = pData->iOption1;
        st.iCommandId = pData->iOption2;
        break;
    case INKCMD_CAPACITY_LEVEL:
    case INKCMD_TANK_LEVEL: st.SetLevel(st.iSlot, pData->Level(st.iSlot)); break;
    case INKCMD_CAPACITY_LOW:
    case INKCMD_TANK_LOW:
        st.SetLevel(st.iSlot, pData->Level(st.iSlot));
        st.bShowPercent = pData->iOption1;
        break;
    case INKCMD_CAPACITY_EMPTY: st.SetLevel(st.iSlot, 0); break;
    // Level 1 rather than 0 keeps DrawInkTank on its path for a filled tank, with a liquid one
    // percent of the height.
    case INKCMD_TANK_EMPTY: st.SetLevel(st.iSlot, 1); break;
    case INKCMD_PERCENT_OFF: st.bShowPercent = 0; break;
    case INKCMD_CAPACITY_MARK:
    case INKCMD_TANK_MARK:
        st.SetLevel(st.iSlot, pData->Level(st.iSlot));
        st.bMarkOn = pData->iOption1;
        st.iMarkVariant = pData->iOption2;
        break;
    case INKCMD_LEVELBAR_MARK:
        st.SetLevel(1, pData->Level(1));
        st.bMarkOn = pData->iOption1;
        st.iMarkVariant = pData->iOption2;
        break;
    case INKCMD_CARTRIDGE_MARK:
        SetCartridgeLevels(st, pData, 0);
        st.bMarkOn = pData->iOption1;
        st.iMarkVariant = pData->iOption2;
        break;
    case INKCMD_BACKGROUND:
        st.bBackgroundSet = 1;
        // The colour travels in the record's iType field; the state's own iType keeps its ink or
        // cartridge type.
        st.crBackground = static_cast<COLORREF>(pData->iType);
        break;
    case INKCMD_LIGHT_GREY: st.bLightGrey = 1; break;
    default: break;
    }
    // Record levels are stored unchecked above, so they are limited here once for all cases: 130
    // becomes 100 and -3 becomes 0. DrawInkTank relies on this when it uses level / 100 as the
    // filled fraction.
    ClampLevels(st);
}

// With a background set, the meter's copy covers its whole client area. Otherwise the copy skips
// transparent pixels, and old ink would remain there unless the parent's area behind it were
// redrawn too.
void RepaintMeter(HWND hWnd, const InkMeterState& st) {
    if (st.bBackgroundSet)
        InvalidateRect(hWnd, nullptr, TRUE);
    else
        InvalidateInParent(hWnd);
}

LRESULT OnCreate(HWND hWnd) {
    auto* st = static_cast<InkMeterState*>(CreateControlState(hWnd, sizeof(InkMeterState)));
    // Returning -1 from WM_CREATE makes the window creation fail, so no meter exists without its
    // state.
    if (!st) return -1;
    st->bShown = 1;
    st->bShowPercent = 1;
    // -1 means that a click sends no command; a capacity or tank set-up replaces it.
    st->iCommandId = -1;
    st->crBackground = CONTROL_TRANSPARENT_COLOR;
    GetClientRect(hWnd, &st->rcClient);
    st->hPalette = CreateGreyPalette();
    return 0;
}

void OnDestroy(HWND hWnd, InkMeterState* st) {
    // The palette handle is stored in the state, so it must be released before the state is freed.
    CPalette(st->hPalette).Close();
    FreeControlState(hWnd, st);
}

}  // namespace

InkMeterState* GetInkMeterState(HWND hWnd) {
    // The class name is checked before the cast, as the state of another control class would have
    // a different layout.
    return HasClassName(hWnd, INK_METER_CLASS) ? static_cast<InkMeterState*>(GetControlState(hWnd)) : nullptr;
}

COLORREF InkColorOfIndex(int iIndex) {
    switch (iIndex) {
    case 2: return RGB(0x00, 0xFF, 0xFF);
    case 3: return RGB(0xFF, 0x00, 0xFF);
    case 4: return RGB(0xFF, 0xFF, 0x00);
    case 5: return RGB(0x80, 0xFF, 0xFF);
    case 6: return RGB(0xFF, 0x80, 0xFF);
    case 7: return RGB(0x80, 0x80, 0x00);
    case 8: return RGB(0x80, 0x80, 0x80);
    case 9: return RGB(0xFF, 0x00, 0x50);
    case 10: return RGB(0x50, 0x00, 0xFF);
    case 11: return RGB(0xC0, 0xC0, 0xC0);
    case 12: return RGB(0xC4, 0xC4, 0xC4);
    default: return RGB(0, 0, 0);  // 1, black, and any unknown index
    }
}

COLORREF InkMeterState::InkColor(int iIndex) const {
    if (!bShown) return GetSysColor(COLOR_BTNFACE);
    // INKCMD_LIGHT_GREY only sets the flag and becomes the last command itself, so index 1 turns
    // grey when the next INKCMD_CAPACITY_MARK arrives.
    if (iIndex == 1 && iLastCommand == INKCMD_CAPACITY_MARK && bLightGrey) return RGB(0xC0, 0xC0, 0xC0);
    return InkColorOfIndex(iIndex);
}

void PaintInkMeter(HWND hWnd, HDC hdc) {
    InkMeterState* st = GetInkMeterState(hWnd);
    if (!st) return;
    RECT rc;
    GetClientRect(hWnd, &rc);
    if (rc.right <= 0 || rc.bottom <= 0) return;
    CCreatedDC dcMem(CreateCompatibleDC(hdc));
    CBitmap bmp(CreateCompatibleBitmap(hdc, rc.right, rc.bottom));
    if (!dcMem.Get() || !bmp.Get()) return;
    // Declared after the DC and the bitmap, so it is destroyed before either of them.
    CSelectObject selBitmap(dcMem, bmp);
    {
        CPen pen(CreatePen(PS_SOLID, 1, st->crBackground));
        CBrush brush(CreateSolidBrush(st->crBackground));
        CSelectObject selPen(dcMem, pen);
        CSelectObject selBrush(dcMem, brush);
        // The extra pixel puts the right and bottom border outside the bitmap. Until a background
        // is set, this fill is the transparent colour, so pixels the painters leave alone are
        // skipped by the final copy.
        Rectangle(dcMem, 0, 0, rc.right + 1, rc.bottom + 1);
    }
    // Codes 4, 17, 26 and 27 select neither painter, which leaves just the background until
    // another command comes.
    const int iCmd = st->iLastCommand;
    if (iCmd >= INKCMD_TANK_SETUP && iCmd <= INKCMD_TANK_MARK)
        DrawInkTank(dcMem, *st, rc.right, rc.bottom);
    else if ((iCmd >= INKCMD_LEVELBAR_SETUP && iCmd <= INKCMD_LEVELBAR_EMPTY) ||
             (iCmd >= INKCMD_CARTRIDGE_SETUP && iCmd <= INKCMD_CAPACITY_EMPTY) ||
             (iCmd >= INKCMD_CAPACITY_MARK && iCmd <= INKCMD_CARTRIDGE_MARK))
        DrawInkBar(dcMem, *st);
    // The palette must be selected and realized before the copy for its greys to be available on a
    // palette display; the old one is put back afterwards.
    HPALETTE hOldPalette = st->hPalette ? SelectPalette(hdc, st->hPalette, TRUE) : nullptr;
    if (st->hPalette) RealizePalette(hdc);
    if (st->bBackgroundSet)
        BitBlt(hdc, 0, 0, rc.right, rc.bottom, dcMem, 0, 0, SRCCOPY);
    else
        TransparentCopy(hdc, 0, 0, rc.right, rc.bottom, dcMem, CONTROL_TRANSPARENT_COLOR);
    if (hOldPalette) SelectPalette(hdc, hOldPalette, TRUE);
}

LRESULT CALLBACK InkMeterWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // Handled before the lookup below, because the state does not exist yet.
    if (uMsg == WM_CREATE) return OnCreate(hWnd);
    InkMeterState* st = GetInkMeterState(hWnd);
    if (!st) return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    switch (uMsg) {
    case WM_DESTROY: OnDestroy(hWnd, st); return 0;
    case WM_ENABLE:
        st->bShown = wParam ? 1 : 0;
        // Disabling discards the levels, so enabling the window again shows zero levels until new
        // ones are sent.
        if (!wParam) std::fill(std::begin(st->aiLevel), std::end(st->aiLevel), 0);
        RepaintMeter(hWnd, *st);
        return 0;
    case WM_PAINT: {
        CPaintDC dc(hWnd);
        PaintInkMeter(hWnd, dc);
        return 0;
    }
    case WM_LBUTTONDOWN:
        // The zero high word equals BN_CLICKED, so the parent can handle a click on the meter like
        // one on a button.
        if (st->iCommandId != -1)
            SendMessageA(GetParent(hWnd), WM_COMMAND, MAKEWPARAM(st->iCommandId, 0), reinterpret_cast<LPARAM>(hWnd));
        return 0;
    case WM_USER: {
        const int iCode = static_cast<int>(wParam);
        const auto* pData = reinterpret_cast<const InkMeterData*>(lParam);
        if (IsCommandValid(*st, iCode, pData)) {
            // A command that leaves the meter as it was (the same level again) paints nothing.
            const InkMeterState before = *st;
            ApplyCommand(*st, iCode, pData);
            // The last command is part of the comparison: tank level 40 sent twice paints once,
            // but INKCMD_TANK_LOW with the same 40 paints again.
            if (memcmp(&before, st, sizeof before) != 0) RepaintMeter(hWnd, *st);
        }
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
    default: return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
}
