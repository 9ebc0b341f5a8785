/*
 * Judges cartridges by the bits of a logo result word or by an exact match of the logo text.
 */
#include "LogoCheck.h"

#include <cwchar>

#include "MakerLogoTexts.h"
#include "OrdinalText.h"

void CheckLOGOflagErr(LONG lLogoResult, DWORD dwSlotMask, SlotFlags& flags) {
    const DWORD dwLogo = static_cast<DWORD>(lLogoResult);
    // With mask 0x3F, 0x0102 gives 0x0102 | 0x01 = 0x0103, masked 0x03: slots 0 and 1 are flagged.
    const DWORD dwBits = dwSlotMask & 0x3F & (dwLogo | (dwLogo >> 8));
    for (int i = 0; i < kCartridgeSlots; ++i) flags[i] = (dwBits >> i) & 1 ? 1 : 0;
}

namespace {

// The text's length counts: a NUL inside it ends no comparison early.
bool IsWholeText(const CWStr& str, LPCWSTR lpszText) {
    return static_cast<size_t>(str.GetLength()) == wcslen(lpszText) && IsSameText(str, lpszText);
}

}  // namespace

BOOL IsMakerLogoText(const CWStr& strLogo) {
    return IsWholeText(strLogo, kMakerLogoShort) || IsWholeText(strLogo, kMakerLogoLong);
}
