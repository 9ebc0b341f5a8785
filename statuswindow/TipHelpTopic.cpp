/*
 * Turns help text into a number, digit by digit for hexadecimal.
 */
#include "TipHelpTopic.h"

#include <cwchar>

#include "HexDigit.h"

int ParseHelpTopic(LPCWSTR lpszText) {
    if (!lpszText) return 0;
    if (_wcsnicmp(lpszText, L"0x", 2) != 0) return _wtoi(lpszText);
    unsigned int uTopic = 0;
    for (LPCWSTR p = lpszText + 2; *p; ++p) {
        const int iDigit = HexDigitValue(*p);
        if (iDigit < 0) return 0;
        // "0x1F" gives 1, then 1 * 16 + 15 = 31.
        uTopic = uTopic * 16 + static_cast<unsigned int>(iDigit);
    }
    return static_cast<int>(uTopic);
}
