// The two ways a cartridge is judged the maker's: the logo result word of a binary status
// reply (one bit per slot, in the low and the second byte), or the logo text of its chip.
#pragma once
#include <windows.h>

#include "CDrakCartridgeInfo.h"

// Slot i is flagged when bit i of (slot mask AND 0x3F AND (logo result OR logo result >> 8))
// is set.
void CheckLOGOflagErr(LONG lLogoResult, DWORD dwSlotMask, SlotFlags& flags);
// TRUE when the text, over its whole length, equals one of the maker's logo texts exactly.
BOOL IsMakerLogoText(const CWStr& strLogo);
