// Saves what the X display shows, cropped to a window, as a PNG file, so that a person can look
// at a control or dialog. Uses xwd and ImageMagick's convert on the Unix side.
#pragma once
#include <windows.h>

#include <string>

namespace klvtest {

// Folder of the screenshots a test run keeps (build/screenshots); created when missing.
std::wstring ScreenshotDir();
// Writes the window's area of the screen (the whole screen for null) to ScreenshotDir()\name;
// false when the picture did not appear within the timeout.
bool SaveScreenshot(const std::wstring& strName, HWND hWnd = nullptr, DWORD dwTimeoutMs = 15000);

}  // namespace klvtest
