// Saves what the screen shows, cropped to a window, as a PNG file, so that a person can look at a
// control or dialog. The pixels are read from the display through GDI, in the test's own process,
// once the window and its children have painted.
#pragma once
#include <windows.h>

#include <string>

namespace klvtest {

class Capture;

// Folder of the screenshots a test run keeps (build/screenshots); created when missing.
std::wstring ScreenshotDir();
// What the display shows of the window's rectangle (the whole screen for null), as far as the
// rectangle lies on the screen. A window of this process first paints, on its own thread, its
// frame, its client area and all its children, so that no paint still queued leaves a part of it
// unpainted; that thread must be handling messages. A window of another process is repainted
// from here (its thread must be handling messages too) and read once the display has settled.
// Empty when the screen could not be read.
Capture CaptureScreen(HWND hWnd = nullptr);
// Writes CaptureScreen(hWnd) to ScreenshotDir()\name; false when the screen could not be read or
// the file not written.
bool SaveScreenshot(const std::wstring& strName, HWND hWnd = nullptr);

}  // namespace klvtest
