#include "LogoCheck.h"

#include "MakerLogoTexts.h"
#include "OrdinalText.h"

void CheckLOGOflagErr(LONG lLogoResult, DWORD dwSlotMask, SlotFlags& flags) {
    const DWORD dwLogo = static_cast<DWORD>(lLogoResult);
    const DWORD dwBits = dwSlotMask & 0x3F & (dwLogo | (dwLogo >> 8));
    for (int i = 0; i < kCartridgeSlots; ++i) flags[i] = (dwBits >> i) & 1 ? 1 : 0;
}

BOOL IsMakerLogoText(LPCWSTR lpszLogo) {
    return lpszLogo && (IsSameText(lpszLogo, kMakerLogoShort) || IsSameText(lpszLogo, kMakerLogoLong));
}
