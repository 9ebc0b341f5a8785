// What one cartridge chip says about itself (one parsed "ii" reply). Numeric fields are 0xFF
// (or 0xFFFF) while not read.
#pragma once
#include <windows.h>

#include <array>

#include "CWStr.h"

// The cartridge slots a chip check or the cartridge information dialog asks.
constexpr int kCartridgeSlots = 6;

struct CDrakCartridgeInfo {
    BYTE bFormatVersion = 0xFF;  // 0: the chip has no logo to judge
    WORD wSpare = 0xFFFF;
    BYTE bProductionYear = 0xFF;
    BYTE bProductionMonth = 0xFF;
    WORD wIC1 = 0xFFFF;
    WORD wIC2 = 0xFFFF;
    BYTE bIK1 = 0xFF;
    BYTE bIK2 = 0xFF;
    BYTE bSpare[2] = {0xFF, 0xFF};
    CWStr strLogo;

    void Reset() { *this = CDrakCartridgeInfo(); }
};

using CartridgeRecords = std::array<CDrakCartridgeInfo, kCartridgeSlots>;
// Per-slot logo errors: 1 when the slot's cartridge is not the maker's.
using SlotFlags = std::array<int, kCartridgeSlots>;
