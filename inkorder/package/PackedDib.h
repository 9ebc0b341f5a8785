// A packed device-independent bitmap (a bitmap resource: BITMAPINFOHEADER, colour table or
// bit-field masks, rows), checked before anything reads it: header size, planes, bit count,
// colour-table length and the rows must all lie within the resource.
#pragma once
#include <windows.h>

#include <optional>

struct PackedDib {
    const BITMAPINFO* pInfo = nullptr;  // header and colour table
    const BYTE* pBits = nullptr;        // the rows
    int iWidth = 0;
    int iHeight = 0;     // rows (the header's height without its sign)
    DWORD dwColors = 0;  // colour-table entries (0 for 16, 24 and 32 bits)
};

// The parts of the packed bitmap when it is sound; none otherwise.
std::optional<PackedDib> ReadPackedDib(const void* pData, DWORD cbData);

// A bitmap resource of a module, checked; empty when it cannot be found, loaded or is unsound.
std::optional<PackedDib> LoadPackedDib(HMODULE hModule, int iBitmapId);

// Draws the bitmap at (x, y) with a palette of its colour table realized in the foreground,
// the width rounded down to an even number of pixels.
void DrawPackedDib(HDC hdc, int x, int y, const PackedDib& dib);
