// Reads the pixels of an area of a device context (a window's or the screen's), whatever the
// display's depth, as 32-bit values.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

namespace klvtest {

// The area's pixels through a top-down 32-bit section: width * height BGRX values, top row
// first; empty when the area is empty or could not be read.
std::vector<uint32_t> ReadPixels(HDC hdcSource, const RECT& rcArea);

}  // namespace klvtest
