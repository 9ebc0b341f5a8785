#include "LogoCheck.h"

#include <cwchar>

#include "MakerLogoTexts.h"

void CheckLOGOflagErr(LONG lLogoResult, DWORD dwSlotMask, SlotFlags& flags) {
    const DWORD dwLogo = static_cast<DWORD>(lLogoResult);
    const DWORD dwBits = dwSlotMask & 0x3F & (dwLogo | (dwLogo >> 8));
    for (int i = 0; i < kCartridgeSlots; ++i) flags[i] = (dwBits >> i) & 1 ? 1 : 0;
}

// Ordinal: a linguistic comparison passes over characters without weight (a soft hyphen).
BOOL IsMakerLogoText(LPCWSTR lpszLogo) {
    return lpszLogo && (wcscmp(lpszLogo, kMakerLogoShort) == 0 || wcscmp(lpszLogo, kMakerLogoLong) == 0);
}
