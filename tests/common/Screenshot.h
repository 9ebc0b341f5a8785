// Saves what the screen shows, cropped to a window, as a PNG file, so that a person can look at a
// control or dialog. The pixels are read from the display through GDI, in the test's own process.
#pragma once
#include <windows.h>

#include <string>

namespace klvtest {

// Folder of the screenshots a test run keeps (build/screenshots); created when missing.
std::wstring ScreenshotDir();
// Writes the window's area of the screen (the whole screen for null) to ScreenshotDir()\name;
// false when the screen could not be read or the file not written. For a window of this process
// the screen is read on the window's thread, which must be handling messages.
bool SaveScreenshot(const std::wstring& strName, HWND hWnd = nullptr);

}  // namespace klvtest
