// Writes a picture as a PNG file: 8-bit RGB, the image data stored without compression, which
// every viewer reads and which costs no more than copying the pixels.
#pragma once
#include <windows.h>

#include <cstdint>
#include <span>
#include <string>

namespace klvtest {

// pixels: height rows of width 32-bit BGRX values, top row first. False when the file could not
// be written.
bool WritePng(const std::wstring& strPath, int width, int height, std::span<const uint32_t> pixels);

}  // namespace klvtest
