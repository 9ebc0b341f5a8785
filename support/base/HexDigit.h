// The value of one hexadecimal digit, for texts and replies of either character width. What a
// text with a bad digit stands for is its reader's own rule.
#pragma once

// 0 to 15 for 0-9, a-f and A-F; -1 for any other character (full-width digits among them).
constexpr int HexDigitValue(wchar_t ch) {
    if (ch >= L'0' && ch <= L'9') return ch - L'0';
    if (ch >= L'a' && ch <= L'f') return ch - L'a' + 10;
    if (ch >= L'A' && ch <= L'F') return ch - L'A' + 10;
    return -1;
}
