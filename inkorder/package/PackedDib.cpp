/*
 * Turns the raw bytes of a bitmap resource into checked pointers and sizes, and draws the result.
 * LoadPackedDib finds the resource and hands its bytes to ReadPackedDib, which works out where the
 * rows start and how long they are before it gives out a pointer. DrawPackedDib relies on those
 * checks and does not repeat them. A PackedDib points into the caller's data and owns nothing, so
 * that data must outlive it.
 */
#include "PackedDib.h"

#include <cstdlib>
#include <vector>

#include "GdiObjects.h"

namespace {

// A full 8-bit table; the limit also keeps the palette's entry count within a WORD.
constexpr DWORD kMaxColors = 256;

bool IsKnownBitCount(WORD wBits) {
    switch (wBits) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: return true;
    default: return false;
    }
}

// Entries of the colour table: biClrUsed, else a full table for 1, 4 and 8 bits; none above.
DWORD ColorEntries(const BITMAPINFOHEADER& h) {
    if (h.biClrUsed) return h.biClrUsed;
    return h.biBitCount <= 8 ? DWORD{1} << h.biBitCount : 0;
}

// Bytes between the header and the rows: the colour table, or the three masks of a
// BI_BITFIELDS bitmap whose header does not hold them.
ULONGLONG TableBytes(const BITMAPINFOHEADER& h) {
    ULONGLONG cb = ULONGLONG{ColorEntries(h)} * sizeof(RGBQUAD);
    if (h.biCompression == BI_BITFIELDS && h.biSize == sizeof(BITMAPINFOHEADER)) cb += 3 * sizeof(DWORD);
    return cb;
}

}  // namespace

std::optional<PackedDib> ReadPackedDib(const void* pData, DWORD cbData) {
    if (!pData || cbData < sizeof(BITMAPINFOHEADER)) return std::nullopt;
    const auto* pHeader = static_cast<const BITMAPINFOHEADER*>(pData);
    const BITMAPINFOHEADER& h = *pHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > cbData) return std::nullopt;
    if (h.biPlanes != 1 || !IsKnownBitCount(h.biBitCount)) return std::nullopt;
    // RLE rows have no fixed length, so the row size worked out below would not hold for them.
    if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (h.biBitCount == 16 || h.biBitCount == 32)))
        return std::nullopt;
    // A negative height means rows stored top down and is accepted; LONG_MIN is not, since its
    // absolute value does not fit in an int.
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == LONG_MIN) return std::nullopt;
    if (ColorEntries(h) > kMaxColors) return std::nullopt;

    // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8 DWORDs,
    // so 32 bytes. In 64 bits even the largest width and height cannot wrap the sum checked below.
    const ULONGLONG cbStride = ((ULONGLONG(h.biWidth) * h.biBitCount + 31) / 32) * 4;
    const ULONGLONG cRows = static_cast<ULONGLONG>(std::llabs(h.biHeight));
    const ULONGLONG cbOffset = h.biSize + TableBytes(h);
    if (cbOffset + cbStride * cRows > cbData) return std::nullopt;

    PackedDib dib;
    dib.pInfo = static_cast<const BITMAPINFO*>(pData);
    dib.pBits = static_cast<const BYTE*>(pData) + cbOffset;
    dib.iWidth = h.biWidth;
    dib.iHeight = static_cast<int>(cRows);
    dib.dwColors = h.biBitCount <= 8 ? ColorEntries(h) : 0;
    return dib;
}

std::optional<PackedDib> LoadPackedDib(HMODULE hModule, int iBitmapId) {
    if (!hModule || iBitmapId <= 0) return std::nullopt;
    HRSRC hInfo = FindResourceW(hModule, MAKEINTRESOURCEW(iBitmapId), RT_BITMAP);
    if (!hInfo) return std::nullopt;
    HGLOBAL hResource = LoadResource(hModule, hInfo);
    const void* pData = hResource ? LockResource(hResource) : nullptr;
    return ReadPackedDib(pData, SizeofResource(hModule, hInfo));
}

void DrawPackedDib(HDC hdc, int x, int y, const PackedDib& dib) {
    CPalette palette;
    if (dib.dwColors) {
        std::vector<BYTE> block(sizeof(LOGPALETTE) + dib.dwColors * sizeof(PALETTEENTRY));
        auto* pLog = reinterpret_cast<LOGPALETTE*>(block.data());
        pLog->palVersion = 0x300;
        pLog->palNumEntries = static_cast<WORD>(dib.dwColors);
        for (DWORD i = 0; i < dib.dwColors; ++i) {
            const RGBQUAD& q = dib.pInfo->bmiColors[i];
            pLog->palPalEntry[i] = {q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
        }
        palette.Reset(CreatePalette(pLog));
    }
    HPALETTE hOld = palette ? SelectPalette(hdc, palette, FALSE) : nullptr;
    if (palette) RealizePalette(hdc);
    SetDIBitsToDevice(hdc, x, y, static_cast<DWORD>(dib.iWidth & ~1), static_cast<DWORD>(dib.iHeight), 0, 0, 0,
                      static_cast<UINT>(dib.iHeight), dib.pBits, dib.pInfo, DIB_RGB_COLORS);
    // A palette must not be deleted while it is selected, so the old one returns before palette
    // goes out of scope.
    if (hOld) SelectPalette(hdc, hOld, FALSE);
}
