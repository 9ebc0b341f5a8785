// Parsing of the printer's status replies: the "@BDC ST" text form, the "@BDC ST2" binary
// form and the "hbm" short form. Every read is checked against the received length.
#include "CStatusInfo.h"
#include "CTraceLog.h"
#include "HexDigit.h"
#include <algorithm>
#include <cstring>

namespace {

constexpr char kBinaryHeader[] = "@BDC ST2\r\n";  // 10 bytes
constexpr char kTextHeader[] = "@BDC ST\r\n";     // 9 bytes
// Both lengths leave out the literal's terminating NUL, which a reply does not contain.
constexpr int kBinaryHeaderLength = 10;
constexpr int kTextHeaderLength = 9;
// The body starts after the 10 header bytes and a two-byte body length.
constexpr int kBinaryBodyOffset = 12;
constexpr int kMaxTextInks = 10;
// Stays below kMaxWarnings (32), so the text form cannot overrun bWarningCodes.
constexpr int kMaxTextWarnings = 30;

bool HasPrefix(const BYTE* p, int iAvail, const char* lpszPrefix, int iPrefixLength) {
    return iAvail >= iPrefixLength && std::memcmp(p, lpszPrefix, iPrefixLength) == 0;
}

// ---- text form ----

// Reads the text fields; a position walks the reply from after the header.
class CTextStatusParser {
public:
    CTextStatusParser(PrinterStatusData* pData, const BYTE* pReply, int iLength)
        : m_pData(pData), m_p(pReply), m_iLength(iLength) {}

    // Succeeds only when an end mark (0xFF or form feed) is reached after at least one "ST:"
    // field. A successful ParseField returns a position beyond the one it was given, so the loop
    // ends. On failure the fields already read stay in the record.
    BOOL Parse() {
        int iPos = kTextHeaderLength;
        for (;;) {
            if (iPos >= m_iLength) {
                return FALSE;  // ran out of bytes before the end mark
            }
            if (m_p[iPos] == 0xFF || m_p[iPos] == 0x0C) {
                return m_iStatusFields > 0;
            }
            int iNext = ParseField(iPos);
            if (iNext < 0) {
                return FALSE;
            }
            iPos = iNext;
        }
    }

private:
    bool Key(int iPos, const char* lpszKey) const {
        return HasPrefix(m_p + iPos, m_iLength - iPos, lpszKey, static_cast<int>(std::strlen(lpszKey)));
    }

    // A field at iPos: the position after it (after one byte for no field), -1 when malformed.
    int ParseField(int iPos) {
        if (Key(iPos, "ST:")) {
            ++m_iStatusFields;
            return ParseByteField(iPos + 3, &m_pData->bStatusCode);
        }
        if (Key(iPos, "ER:")) {
            return ParseByteField(iPos + 3, &m_pData->bErrorCode);
        }
        if (Key(iPos, "IQ:")) {
            return ParseInkLevels(iPos + 3);
        }
        if (Key(iPos, "WR:")) {
            return ParseWarnings(iPos + 3);
        }
        if (Key(iPos, "RC:")) {
            return ParseByteField(iPos + 3, &m_pData->bRcByte);
        }
        if (Key(iPos, "INK:")) {
            return ParseCodes(iPos + 4);
        }
        // Only 0x81 counts as a cancel request; another value stores FALSE.
        if (Key(iPos, "CA:")) {
            BYTE bCancel = 0;
            int iNext = ParseByteField(iPos + 3, &bCancel);
            m_pData->bCancelRequest = bCancel == 0x81;
            return iNext;
        }
        // Unknown text and separators are stepped over one byte at a time until a key matches or
        // the end mark is met.
        return iPos + 1;
    }

    bool HexPair(int iPos, BYTE* pOut) const {
        return iPos + 2 <= m_iLength && CStatusInfo::HexPairToByte(m_p + iPos, pOut);
    }

    bool IsSemicolon(int iPos) const { return iPos < m_iLength && m_p[iPos] == ';'; }

    // One hex pair and ";".
    int ParseByteField(int iPos, BYTE* pOut) const {
        // "ST:04;" stores 4 and returns the position after the semicolon. The output is written
        // only once both the digits and the semicolon have been checked.
        BYTE b = 0;
        if (!HexPair(iPos, &b) || !IsSemicolon(iPos + 2)) {
            return -1;
        }
        *pOut = b;
        return iPos + 3;
    }

    // Two-character values without separators: "NA", "RE", "WE", "CI" or a hex percentage.
    int ParseInkLevels(int iPos) {
        int iCount = 0;
        // IsSemicolon is also false at the end of the reply, so an unclosed list is ended by the
        // length test below. "IQ:64NACI;" stores 100, 255 and 253 with a count of 3; "IQ:;" gives
        // a count of 0.
        while (!IsSemicolon(iPos)) {
            if (iPos + 2 > m_iLength || iCount == kMaxTextInks) {
                return -1;
            }
            BYTE bValue = 0;
            if (!InkLevel(iPos, &bValue)) {
                return -1;
            }
            m_pData->bRemainingInk[iCount++] = bValue;
            iPos += 2;
        }
        m_pData->bInkCount = static_cast<BYTE>(iCount);
        return iPos + 1;
    }

    // The caller has already checked that two bytes are there. Hex values are capped at 100 ("FF"
    // becomes 100), which keeps 253 to 255 free for the special values.
    bool InkLevel(int iPos, BYTE* pOut) const {
        const char a = static_cast<char>(m_p[iPos]);
        const char b = static_cast<char>(m_p[iPos + 1]);
        if (a == 'N' && b == 'A') {
            *pOut = kInkNotAvailable;
        } else if ((a == 'R' || a == 'W') && b == 'E') {
            *pOut = kInkReplace;
        } else if (a == 'C' && b == 'I') {
            *pOut = kInkCartridgeError;
        } else if (HexPair(iPos, pOut)) {
            *pOut = std::min<BYTE>(*pOut, 100);
        } else {
            return false;
        }
        return true;
    }

    // Hex pairs, each optionally followed by ",".
    int ParseWarnings(int iPos) {
        int iCount = 0;
        // An unclosed list fails in HexPair, which refuses to read past the received length. The
        // comma is optional, so "10,12;" and "1012;" both give 0x10 and 0x12.
        while (!IsSemicolon(iPos)) {
            BYTE bCode = 0;
            if (iCount == kMaxTextWarnings || !HexPair(iPos, &bCode)) {
                return -1;
            }
            m_pData->bWarningCodes[iCount++] = bCode;
            iPos += 2;
            if (iPos < m_iLength && m_p[iPos] == ',') {
                ++iPos;
            }
        }
        m_pData->bWarningCount = static_cast<BYTE>(iCount);
        return iPos + 1;
    }

    // Four hex digits (high byte first), each optionally followed by ",".
    int ParseCodes(int iPos) {
        int iCount = 0;
        while (!IsSemicolon(iPos)) {
            BYTE bHigh = 0, bLow = 0;
            if (iCount == kMaxCodeSlots || !HexPair(iPos, &bHigh) || !HexPair(iPos + 2, &bLow)) {
                return -1;
            }
            // "0C0D" becomes 0x0C0D. The codes fill the slots consecutively here, whereas the
            // binary form places each ink's pair at i and kMaxInks + i.
            m_pData->wCodeSlots[iCount++] = static_cast<WORD>((bHigh << 8) | bLow);
            iPos += 4;
            if (iPos < m_iLength && m_p[iPos] == ',') {
                ++iPos;
            }
        }
        m_pData->bCodeCount = static_cast<BYTE>(iCount);
        return iPos + 1;
    }

    // Record and reply are borrowed from the caller and must outlive the parser.
    PrinterStatusData* m_pData;
    const BYTE* m_p;
    int m_iLength;
    int m_iStatusFields = 0;
};

// ---- binary form ----

// Big-endian value of up to the last four bytes.
LONG BigEndianTail(const BYTE* p, int iLength) {
    DWORD dwValue = 0;
    // For 01 02 03 04 05 the loop starts at index 1 and gives 0x02030405. An empty element gives
    // 0, which differs from the -1 that Reset leaves for a value not received.
    for (int i = std::max(0, iLength - 4); i < iLength; ++i) {
        dwValue = (dwValue << 8) | p[i];
    }
    return static_cast<LONG>(dwValue);
}

// The letters must be matched before the cap: their character codes lie above 100, so 'n' (110)
// would otherwise become 100 percent.
BYTE BinaryInkLevel(BYTE b) {
    switch (b) {
    case 'n': return kInkNotAvailable;
    case 'r':
    case 'w': return kInkReplace;
    case 'i': return kInkCartridgeError;
    default: return std::min<BYTE>(b, 100);
    }
}

// The cartridge code for an ink element: its first byte when that is a cartridge code,
// else the code paired with its colour code; 0 when neither is known.
BYTE InkCartridgeCode(BYTE bCartridge, BYTE bColor) {
    // The cartridge codes are searched completely before the colour codes, so a known cartridge
    // code wins whatever colour comes with it.
    for (const InkColorOrderEntry* p = InkColorOrderTable; p->bCartridgeCode != 255; ++p) {
        if (p->bCartridgeCode == bCartridge) {
            return bCartridge;
        }
    }
    for (const InkColorOrderEntry* p = InkColorOrderTable; p->bCartridgeCode != 255; ++p) {
        if (p->bColorCode == bColor) {
            return p->bCartridgeCode;
        }
    }
    return 0;
}

// The ink block: an element-size byte, then elements of 3 bytes (4 with an extra byte).
BOOL ParseInkBlock(PrinterStatusData* pData, const BYTE* p, int iLength) {
    if (iLength < 1) {
        return FALSE;
    }
    const int iElement = p[0] == 4 ? 4 : 3;
    for (int iPos = 1; iPos < iLength; iPos += iElement) {
        // Elements must fill the block exactly: with 3-byte elements, 7 bytes hold two inks, while
        // 8 bytes fail. The ink count carries on across several ink blocks of one reply, so the
        // limit protects the arrays for the whole reply.
        if (iPos + iElement > iLength || pData->bInkCount >= kMaxInks) {
            return FALSE;
        }
        const BYTE bCartridge = InkCartridgeCode(p[iPos], p[iPos + 1]);
        if (bCartridge == 0) {
            return FALSE;
        }
        const int i = pData->bInkCount;
        // The resolved cartridge code is stored, which may come from the table rather than from
        // the reply; the colour code is stored as received.
        pData->wCodeSlots[i] = bCartridge;
        pData->wCodeSlots[kMaxInks + i] = p[iPos + 1];
        pData->bRemainingInk[i] = BinaryInkLevel(p[iPos + 2]);
        if (iElement == 4) {
            pData->bExtraByte[i] = p[iPos + 3];
        }
        ++pData->bInkCount;
        ++pData->bCodeCount;
    }
    return TRUE;
}

// Job element: a kind byte, then for kinds 0 to 3 a little-endian word and the job text.
BOOL ParseJobElement(PrinterStatusData* pData, const BYTE* p, int iLength) {
    if (iLength < 1) {
        return FALSE;
    }
    if (p[0] > 3) {
        return TRUE;  // another kind: skipped
    }
    // The fixed part is the kind byte plus four bytes for dwJobWord; the text itself may be empty.
    if (iLength < 5) {
        return FALSE;  // shorter than its fixed part
    }
    pData->dwJobWord = p[1] | (p[2] << 8) | (p[3] << 16) | (static_cast<DWORD>(p[4]) << 24);
    // The text keeps a terminating NUL; a longer text is cut.
    const int iText = std::min(iLength - 5, kJobTextSize - 1);
    // Clearing first supplies the terminating NUL and removes the tail of a longer text from an
    // earlier job element. An element of 40 bytes has 35 text bytes, of which 32 are kept.
    std::memset(pData->bJobText, 0, sizeof(pData->bJobText));
    std::memcpy(pData->bJobText, p + 5, iText);
    return TRUE;
}

// One element of type bType with iLength data bytes at p (all inside the reply).
BOOL ParseBinaryElement(PrinterStatusData* pData, BYTE bType, const BYTE* p, int iLength, bool* pbStatus) {
    // FALSE makes the caller reject the whole reply, so it is returned only for a known type with
    // malformed data. Unknown types return TRUE and are stepped over by their length.
    switch (bType) {
    case 0x01:
        if (iLength != 1) return FALSE;
        pData->bStatusCode = p[0];
        *pbStatus = true;
        return TRUE;
    case 0x02:
        if (iLength != 1) return FALSE;
        pData->bErrorCode = p[0];
        return TRUE;
    case 0x04: {
        // The record holds 32 codes; further codes are dropped.
        const int iCount = std::min(iLength, kMaxWarnings);
        std::memcpy(pData->bWarningCodes, p, iCount);
        pData->bWarningCount = static_cast<BYTE>(iCount);
        return TRUE;
    }
    case 0x0E: pData->lRcFlags = BigEndianTail(p, iLength); return TRUE;
    case 0x0F: return ParseInkBlock(pData, p, iLength);
    case 0x13:
        if (iLength < 1) return FALSE;
        pData->bCancelRequest = p[0] == 0x81;
        return TRUE;
    case 0x19: return ParseJobElement(pData, p, iLength);
    case 0x1F:
        // The received length is kept even when the data is cut: 24 bytes store a length of 24 but
        // copy 20, so the length can exceed the size of bChipData.
        pData->dwChipDataLength = static_cast<DWORD>(iLength);
        std::memcpy(pData->bChipData, p, std::min(iLength, kChipDataSize));
        return TRUE;
    case 0x24: pData->lLogoResult = BigEndianTail(p, iLength); return TRUE;
    default: return TRUE;
    }
}

}  // namespace

// Reads two bytes, which the caller must have checked to be available. "5A" gives 5 * 16 + 10 =
// 90; when either digit is invalid, the output stays untouched.
BOOL CStatusInfo::HexPairToByte(const BYTE* pPair, BYTE* pOut) {
    const int iHigh = HexDigitValue(pPair[0]);
    if (iHigh < 0) return FALSE;
    const int iLow = HexDigitValue(pPair[1]);
    if (iLow < 0) return FALSE;
    *pOut = static_cast<BYTE>(iHigh * 16 + iLow);
    return TRUE;
}

BOOL CStatusInfo::ConvertStatusInfo(PrinterStatusData* pData, const BYTE* pReply, int iLength) {
    // The two form parsers do not reset the record themselves, so this must come first or values
    // of an earlier reply would remain. It also leaves a record with defaults when the reply is
    // refused.
    pData->Reset();
    if (pReply == nullptr || iLength <= 0) {
        return FALSE;
    }
    // The headers differ at their eighth byte ('2' against CR), so a reply can match only one of
    // them.
    if (HasPrefix(pReply, iLength, kBinaryHeader, kBinaryHeaderLength)) {
        return ConvertBinaryStatus(pData, pReply, iLength);
    }
    if (HasPrefix(pReply, iLength, kTextHeader, kTextHeaderLength)) {
        return ConvertAsciiStatus(pData, pReply, iLength);
    }
    return FALSE;
}

BOOL CStatusInfo::ConvertAsciiStatus(PrinterStatusData* pData, const BYTE* pReply, int iLength) {
    if (pReply == nullptr) {
        return FALSE;
    }
    CTextStatusParser parser(pData, pReply, iLength);
    return parser.Parse();
}

BOOL CStatusInfo::ConvertBinaryStatus(PrinterStatusData* pData, const BYTE* pReply, int iLength) {
    CTraceLog log(L"CStatusInfo::ConvertBinaryStatus");
    log.Dump(pReply, iLength, L"Binary Status Reply:");
    // At least 12 bytes are needed before the body length can be read.
    if (pReply == nullptr || iLength <= kBinaryBodyOffset - 1) {
        return FALSE;
    }
    // The length is little-endian: bytes 2C 01 give 0x012C, or 300.
    const int iBodyLength = pReply[10] | (pReply[11] << 8);
    const BYTE* pBody = pReply + kBinaryBodyOffset;
    const int iAvail = iLength - kBinaryBodyOffset;
    if (iBodyLength == 0) {
        return FALSE;
    }
    bool bStatus = false;
    int iPos = 0;
    while (iPos < iBodyLength) {
        // Type and length bytes must have arrived before they are read; the second test then
        // covers the data, so ParseBinaryElement can rely on iLength bytes.
        if (iPos + 2 > iAvail) {
            return FALSE;
        }
        const BYTE bType = pBody[iPos];
        const int iElement = pBody[iPos + 1];
        if (iPos + 2 + iElement > iAvail) {
            return FALSE;
        }
        if (!ParseBinaryElement(pData, bType, pBody + iPos + 2, iElement, &bStatus)) {
            log.Print(L"malformed element 0x%02X at body offset %d\n", bType, iPos);
            return FALSE;
        }
        iPos += 2 + iElement;
    }
    // A well-formed body without a status element (type 0x01) is still refused.
    return bStatus ? TRUE : FALSE;
}

BOOL CStatusInfo::GetShortStatusNo(const BYTE* pReply, int iLength, int* piStatusNo) {
    if (pReply == nullptr || !HasPrefix(pReply, iLength, "hbm", 3)) {
        return FALSE;
    }
    int iPos = 3;
    // Elements are type, length, data, as in the binary form, but without a body length. After
    // "hbm", the bytes 01 02 AA BB FE 01 05 skip the first element and yield status number 5. Type
    // 0xFF ends the search without a number.
    while (iPos + 2 <= iLength) {
        const BYTE bType = pReply[iPos];
        const int iElement = pReply[iPos + 1];
        const int iData = iPos + 2;
        if (iData + iElement > iLength || bType == 0xFF) {
            return FALSE;
        }
        if (bType == 0xFE) {
            if (iElement < 1) {
                return FALSE;
            }
            *piStatusNo = pReply[iData];
            return TRUE;
        }
        iPos = iData + iElement;
    }
    return FALSE;
}
