// State of one ink meter window and the painters of its kinds (tank, bars), shared by the
// meter's window procedure and its drawing code.
#pragma once
#include <windows.h>

struct InkMeterState {
    int iType;
    int aiLevel[12];  // levels 1 to 12, each kept within 0 to 100
    int iLastCommand;
    int bShown;
    RECT rcClient;  // at creation; the layout of the bar kinds
    HINSTANCE hModule;
    int iSlot;
    int iCapacity;
    int iMarkId;
    int iMarkSize;
    int aiMarkPlace[3];
    int iCapacityOffset;
    int iLevelTop;
    int bShowPercent;
    int iCommandId;
    int bBottomAligned;
    int iMarkVariant;
    int bMarkOn;
    HPALETTE hPalette;
    COLORREF crBackground;
    int bBackgroundSet;
    int bLightGrey;

    int Level(int n) const { return n >= 1 && n <= 12 ? aiLevel[n - 1] : 0; }
    void SetLevel(int n, int iValue) {
        if (n >= 1 && n <= 12) aiLevel[n - 1] = iValue;
    }
    // The ink colour of an index for the last command (button face while not shown).
    COLORREF InkColor(int iIndex) const;
};

// The state of an ink meter window (null for other windows).
InkMeterState* GetInkMeterState(HWND hWnd);

void DrawInkTank(HDC hdc, InkMeterState& st, int cx, int cy);
void DrawInkBar(HDC hdc, InkMeterState& st);
// Chooses the mark bitmap of base id iBase (INK_MARK_LOW or INK_MARK_EMPTY): of the four sizes,
// the first at most iMaxWidth wide (and iMaxHeight high when above 0), else the smallest; its
// width becomes the mark size unless none fitted. FALSE when the module has none of them.
BOOL ChooseInkMark(InkMeterState& st, int iBase, int iMaxWidth, int iMaxHeight, int* piImageHeight);
// Draws the chosen mark (mask with MERGEPAINT, image with SRCAND) as a square of the mark size.
void DrawInkMark(HDC hdc, const InkMeterState& st, int x, int y);
