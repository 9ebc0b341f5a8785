/*
 * Copies an area of a device context into a 32-bit memory bitmap and returns its pixels, or
 * nothing when a step fails.
 */
#include "DcPixels.h"

#include "GdiObjects.h"

namespace klvtest {

std::vector<uint32_t> ReadPixels(HDC hdcSource, const RECT& rcArea) {
    const int width = rcArea.right - rcArea.left;
    const int height = rcArea.bottom - rcArea.top;
    if (!hdcSource || width <= 0 || height <= 0) return {};
    CCreatedDC memory(CreateCompatibleDC(hdcSource));
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down, so the first value is the top left pixel.
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* pvBits = nullptr;
    CBitmap bitmap(CreateDIBSection(hdcSource, &bi, DIB_RGB_COLORS, &pvBits, nullptr, 0));
    if (!memory.Get() || !bitmap || !pvBits) return {};
    {
        CSelectObject select(memory, bitmap);
        if (!BitBlt(memory, 0, 0, width, height, hdcSource, rcArea.left, rcArea.top, SRCCOPY)) return {};
    }
    // GDI may batch the BitBlt; the bits must not be read before it has finished.
    GdiFlush();
    const auto* pBits = static_cast<const uint32_t*>(pvBits);
    return std::vector<uint32_t>(pBits, pBits + static_cast<size_t>(width) * height);
}

}  // namespace klvtest
