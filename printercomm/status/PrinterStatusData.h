// One parsed "@BDC" status reply of a printer. Filled by CStatusInfo::ConvertStatusInfo,
// completed (ink mask, warning bits) by the status model and copied out of a CPrinterStatus.
#pragma once
#include <windows.h>

constexpr int kMaxInks = 10;       // remaining-ink entries and extra bytes
constexpr int kMaxCodeSlots = 20;  // slot i: cartridge code of ink i, slot 10 + i: its colour code
constexpr int kMaxWarnings = 32;   // warning codes the record holds
constexpr int kJobTextSize = 33;
constexpr int kChipDataSize = 20;

// Special remaining-ink values; 0 to 100 are percentages.
constexpr BYTE kInkCartridgeError = 253;  // text "CI", binary 'i'
constexpr BYTE kInkReplace = 254;         // text "RE"/"WE", binary 'r'/'w'
constexpr BYTE kInkNotAvailable = 255;    // text "NA", binary 'n'

struct PrinterStatusData {
    BYTE bStatusCode;  // 0xFF: none
    BYTE bErrorCode;   // 0xFF: none
    BYTE bInkCount;
    BYTE bRemainingInk[kMaxInks];
    BYTE bCodeCount;
    WORD wCodeSlots[kMaxCodeSlots];
    DWORD dwInkMask;      // set by the status model
    DWORD dwWarningBits;  // set by the status model
    BYTE bWarningCount;
    BYTE bWarningCodes[kMaxWarnings];
    BYTE bRcByte;  // 0xFF: none
    BOOL bCancelRequest;
    DWORD dwJobWord;
    BYTE bJobText[kJobTextSize];
    LONG lLogoResult;  // -1: none
    LONG lRcFlags;     // -1: none
    DWORD dwChipDataLength;
    BYTE bChipData[kChipDataSize];  // 0xFF before parsing
    BYTE bExtraByte[kMaxInks];      // 0xFF before parsing

    // Sets every field to its value before parsing.
    void Reset();
};
