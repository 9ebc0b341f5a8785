#include "Screenshot.h"

#include <cstdint>

#include "GdiObjects.h"
#include "PngFile.h"
#include "TestSupport.h"

namespace klvtest {

std::wstring ScreenshotDir() {
    std::wstring bin = ExeDir();
    std::wstring dir = bin.substr(0, bin.find_last_of(L'\\')) + L"\\screenshots";
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
}

bool SaveScreenshot(const std::wstring& strName, HWND hWnd) {
    const std::wstring strPath = ScreenshotDir() + L"\\" + strName;
    DeleteFileW(strPath.c_str());
    RECT rc{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (hWnd && !GetWindowRect(hWnd, &rc)) return false;
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;
    if (width <= 0 || height <= 0) return false;

    // The screen's pixels go into a top-down 32-bit section, whatever the display's depth.
    CWindowDC screen(nullptr);
    CMemoryDC memory(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* pvBits = nullptr;
    CBitmap bitmap(CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &pvBits, nullptr, 0));
    if (!screen.Get() || !memory.Get() || !bitmap || !pvBits) return false;
    {
        CSelectObject select(memory, bitmap);
        if (!BitBlt(memory, 0, 0, width, height, screen, rc.left, rc.top, SRCCOPY)) return false;
    }
    GdiFlush();
    return WritePng(strPath, width, height,
                    std::span(static_cast<const uint32_t*>(pvBits), static_cast<size_t>(width) * height));
}

}  // namespace klvtest
