// The one hexadecimal digit reader that the replies' and texts' readers share.
#include <gtest/gtest.h>

#include <string>

#include "HexDigit.h"

TEST(HexDigitValue, DigitsAndTheCharactersAroundEachRange) {
    const std::wstring digits = L"0123456789abcdefABCDEF";
    for (size_t i = 0; i < digits.size(); ++i) {
        EXPECT_EQ(HexDigitValue(digits[i]), static_cast<int>(i < 16 ? i : i - 6)) << static_cast<int>(digits[i]);
    }
    // The characters next to each range, other forms of the digits (full-width 0 and A,
    // Arabic-Indic 0), and code units whose low byte is a digit.
    for (wchar_t ch : {L'/', L':', L'`', L'g', L'@', L'G', L'\0', L' ', L'x', L'-', L'\xFF10', L'\xFF21', L'\x0660',
                       L'\x0130', L'\x0141'}) {
        EXPECT_EQ(HexDigitValue(ch), -1) << static_cast<int>(ch);
    }
    // The bytes of a reply read as they are, above 127 too.
    EXPECT_EQ(HexDigitValue(static_cast<unsigned char>(0xB0)), -1);
    EXPECT_EQ(HexDigitValue(static_cast<unsigned char>('c')), 12);
}
