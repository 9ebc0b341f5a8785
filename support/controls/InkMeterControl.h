// The ink meter control (window class "ZVInkMeterLIB"): one ink tank, level bar or cartridge bar
// per control, set up and updated by WM_USER commands (code in wParam, InkMeterData* in
// lParam). Without a background command it is transparent: its pixels of colour 0x808000 leave
// the parent visible. Registered by RegisterControlClasses.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstring>

// The record of a WM_USER command; each command reads only the fields it needs.
struct InkMeterData {
    int iType;        // ink colour index or cartridge type; the COLORREF for INKCMD_BACKGROUND
    int aiLevel[12];  // levels 1 to 12 in percent (level n at byte offset 4n)
    BYTE abReserved[256 - 52];
    HINSTANCE hModule;  // mark bitmaps of the tank and capacity set-ups
    int iSlot;          // 1 to 12
    int iCapacity;      // percent of the bar height
    int iOption1;       // bottom aligned / show percent / mark on
    int iOption2;       // command id / mark variant

    int Level(int n) const { return n >= 1 && n <= 12 ? aiLevel[n - 1] : 0; }
    void SetLevel(int n, int iValue) {
        if (n >= 1 && n <= 12) aiLevel[n - 1] = iValue;
    }
    // The level, cartridge and per-colour set-ups read their module at byte offset 8, over
    // levels 2 and 3.
    HINSTANCE BarModule() const {
        HINSTANCE h;
        std::memcpy(&h, reinterpret_cast<const BYTE*>(this) + 8, sizeof h);
        return h;
    }
    void SetBarModule(HINSTANCE h) { std::memcpy(reinterpret_cast<BYTE*>(this) + 8, &h, sizeof h); }
};
static_assert(offsetof(InkMeterData, aiLevel) == 4);
static_assert(offsetof(InkMeterData, hModule) == 256);
static_assert(offsetof(InkMeterData, iSlot) == 264);
static_assert(offsetof(InkMeterData, iOption2) == 276);
static_assert(sizeof(InkMeterData) == 280);

enum InkMeterCommand : int {
    INKCMD_LEVELBAR_SETUP = 0,
    INKCMD_LEVELBAR_LEVEL = 1,
    INKCMD_LEVELBAR_LOW = 2,
    INKCMD_LEVELBAR_EMPTY = 3,
    INKCMD_NONE = 4,
    INKCMD_CARTRIDGE_SETUP = 5,
    INKCMD_CARTRIDGE_LEVELS = 6,
    INKCMD_CARTRIDGE_LOW = 7,
    INKCMD_CARTRIDGE_EMPTY = 8,
    INKCMD_COLORBAR_SETUP = 9,
    INKCMD_COLORBAR_LEVEL = 10,
    INKCMD_COLORBAR_LEVEL_LOW = 11,
    INKCMD_COLORBAR_EMPTY = 12,
    INKCMD_CAPACITY_SETUP = 13,
    INKCMD_CAPACITY_LEVEL = 14,
    INKCMD_CAPACITY_LOW = 15,
    INKCMD_CAPACITY_EMPTY = 16,
    INKCMD_PERCENT_OFF = 17,
    INKCMD_CAPACITY_MARK = 18,
    INKCMD_LEVELBAR_MARK = 19,
    INKCMD_CARTRIDGE_MARK = 20,
    INKCMD_TANK_SETUP = 21,
    INKCMD_TANK_LEVEL = 22,
    INKCMD_TANK_LOW = 23,
    INKCMD_TANK_EMPTY = 24,
    INKCMD_TANK_MARK = 25,
    INKCMD_BACKGROUND = 26,
    INKCMD_LIGHT_GREY = 27,
};

// Mark bitmaps in the meter's module: low-ink images at 15000 + 4s, empty images at
// 15001 + 4s for sizes s = 0 to 3 (largest first), each mask at image id + 2.
const int INK_MARK_LOW = 15000;
const int INK_MARK_EMPTY = 15001;

LRESULT CALLBACK InkMeterWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
void PaintInkMeter(HWND hWnd, HDC hdc);
// Ink colour of an ink colour index as the tank and per-colour bars draw it.
COLORREF InkColorOfIndex(int iIndex);
