#include "TipHelpTopic.h"

#include <cwchar>

namespace {

// The value of a hexadecimal digit (0-9, a-f, A-F), or -1.
int HexDigit(WCHAR ch) {
    if (ch >= L'0' && ch <= L'9') return ch - L'0';
    if (ch >= L'a' && ch <= L'f') return ch - L'a' + 10;
    if (ch >= L'A' && ch <= L'F') return ch - L'A' + 10;
    return -1;
}

}  // namespace

int ParseHelpTopic(LPCWSTR lpszText) {
    if (!lpszText) return 0;
    if (_wcsnicmp(lpszText, L"0x", 2) != 0) return _wtoi(lpszText);
    unsigned int uTopic = 0;
    for (LPCWSTR p = lpszText + 2; *p; ++p) {
        const int iDigit = HexDigit(*p);
        if (iDigit < 0) return 0;
        uTopic = uTopic * 16 + static_cast<unsigned int>(iDigit);
    }
    return static_cast<int>(uTopic);
}
