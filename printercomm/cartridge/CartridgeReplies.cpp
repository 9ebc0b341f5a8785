/*
 * Decodes the printer's replies about cartridge chips from raw bytes of known length.
 * AnalyzeInfomationData checks the fixed front part of an "ii" reply, then lets InkInfoFields walk
 * the tagged fields and store them in the slot's record. AnalyzeInkRemainReply reads two values at
 * fixed positions instead. Both rely on the same hex helpers, which do no length checks, so the
 * callers compare positions with the reply length before reading.
 */
#include "CartridgeReplies.h"

#include <cstring>

#include "CTraceLog.h"
#include "HexDigit.h"

namespace {

constexpr char kReplyHeader[] = "@BDC PS\r\n";
constexpr int kHeaderLength = 9;
// The header fills bytes 0 to 8, the command 9 to 11, the version digits 12 and 13 and the ';'
// byte 14, so the fields begin at 15.
constexpr int kFieldsStart = 15;  // after "ii:", the format version and ';'

bool HasHeader(const BYTE* pReply, int nLength) {
    return nLength >= kHeaderLength && memcmp(pReply, kReplyHeader, kHeaderLength) == 0;
}

// Compares without knowing the reply's length: the caller must have made sure that strlen(text)
// bytes are there.
bool BytesAre(const BYTE* p, const char* text) { return memcmp(p, text, strlen(text)) == 0; }

bool IsReplyEnd(BYTE b) { return b == 0xFF || b == 0x0C; }

// The "ii" fields after the format version, one tag of four characters and its value each.
class InkInfoFields {
public:
    InkInfoFields(const BYTE* pReply, int nLength, CDrakCartridgeInfo& record)
        : m_p(pReply), m_nLength(nLength), m_Record(record) {}

    // 1 at the end mark, -1 when the bytes run out or a value is not closed by ';'.
    int Parse(int iPos) {
        // ParseField either moves forward or returns -1, so the loop ends. Running out of bytes
        // without an end mark is a failure even if every field was read, though the record keeps
        // them.
        while (iPos < m_nLength) {
            if (IsReplyEnd(m_p[iPos])) return 1;
            iPos = ParseField(iPos);
            if (iPos < 0) return -1;
        }
        return -1;
    }

private:
    // The position after the field (or after one skipped byte); -1 when it is malformed.
    int ParseField(int iPos) {
        if (iPos + 4 > m_nLength) return -1;
        const BYTE* pTag = m_p + iPos;
        if (BytesAre(pTag, "PDY:")) return ByteValue(iPos + 4, m_Record.bProductionYear);
        if (BytesAre(pTag, "PDM:")) return ByteValue(iPos + 4, m_Record.bProductionMonth);
        if (BytesAre(pTag, "IK1:")) return ByteValue(iPos + 4, m_Record.bIK1);
        if (BytesAre(pTag, "IK2:")) return ByteValue(iPos + 4, m_Record.bIK2);
        if (BytesAre(pTag, "IC1:")) return WordValue(iPos + 4, m_Record.wIC1);
        if (BytesAre(pTag, "IC2:")) return WordValue(iPos + 4, m_Record.wIC2);
        if (BytesAre(pTag, "LOG:")) return LogoText(iPos + 4);
        // An unknown tag is passed over byte by byte until a known tag or an end mark lines up, so
        // extra fields do no harm to the ones after them.
        return iPos + 1;
    }

    // nDigits hex digits and ';': the position after the ';', or -1.
    int HexValue(int iPos, int nDigits, DWORD& dwValue) const {
        // The ';' must be inside the reply too. For "PDY:12;" at position 15 the digits are at 19
        // and 20 and the ';' at 21, so 22 bytes are needed and parsing goes on at 22.
        if (iPos + nDigits + 1 > m_nLength || m_p[iPos + nDigits] != ';') return -1;
        dwValue = HexDigitsToValue(m_p + iPos, nDigits);
        return iPos + nDigits + 1;
    }
    int ByteValue(int iPos, BYTE& bOut) const {
        DWORD dwValue = 0;
        const int iNext = HexValue(iPos, 2, dwValue);
        // A malformed value leaves the record's field as it was.
        if (iNext > 0) bOut = static_cast<BYTE>(dwValue);
        return iNext;
    }
    int WordValue(int iPos, WORD& wOut) const {
        DWORD dwValue = 0;
        const int iNext = HexValue(iPos, 4, dwValue);
        if (iNext > 0) wOut = static_cast<WORD>(dwValue);
        return iNext;
    }
    // The characters up to the next ';', one per byte; a NUL among them is one of them.
    int LogoText(int iPos) {
        // The tag check guarantees iPos <= m_nLength, so the count is never negative; at 0 nothing
        // is found and the field is malformed.
        const void* pEnd = memchr(m_p + iPos, ';', static_cast<size_t>(m_nLength - iPos));
        if (!pEnd) return -1;
        const int nText = static_cast<int>(static_cast<const BYTE*>(pEnd) - (m_p + iPos));
        CWStr strLogo;
        LPWSTR pBuffer = strLogo.GetBuffer(nText);
        if (!pBuffer) return -1;
        for (int i = 0; i < nText; ++i) pBuffer[i] = static_cast<wchar_t>(m_p[iPos + i]);
        strLogo.ReleaseBuffer(nText);
        m_Record.strLogo = strLogo;
        return iPos + nText + 1;
    }

    const BYTE* m_p;
    int m_nLength;
    CDrakCartridgeInfo& m_Record;
};

}  // namespace

BYTE HexPairToValue(const BYTE* pPair) {
    // A bad digit ends the number: the digits before it are the value.
    const int iHigh = HexDigitValue(pPair[0]);
    if (iHigh < 0) return 0;
    const int iLow = HexDigitValue(pPair[1]);
    // "1F" gives 31, "4G" gives 4 and "G4" gives 0.
    return static_cast<BYTE>(iLow < 0 ? iHigh : iHigh * 16 + iLow);
}

DWORD HexDigitsToValue(const BYTE* pDigits, int nDigits) {
    DWORD dwValue = 0;
    // "012C" gives 0x01 and 0x2C, together 300. A bad digit shortens only its own pair, and the
    // pairs after it still count.
    for (int i = 0; i + 1 < nDigits; i += 2) dwValue = (dwValue << 8) | HexPairToValue(pDigits + i);
    return dwValue;
}

int AnalyzeInfomationData(const BYTE* pReply, int nLength, CartridgeRecords* pRecords, int iIndex) {
    CTraceLog log(L"CInkInfoDlg::AnalyzeInfomationData");
    if (!pReply || nLength <= 0 || !pRecords || iIndex < 0 || iIndex >= kCartridgeSlots) return -1;
    if (!HasHeader(pReply, nLength)) return -1;
    CDrakCartridgeInfo& record = (*pRecords)[iIndex];
    record.Reset();
    // The length checks go in step with the reads: bytes 9 to 11 here, then 12 and 13, then 14.
    // Each must stay ahead of the access it covers.
    if (nLength <= 11) {
        log.Print(L"error 1\n");
        return -1;
    }
    if (!BytesAre(pReply + 9, "II:") && !BytesAre(pReply + 9, "ii:")) {
        log.Print(L"error 6\n");
        return -1;
    }
    if (nLength <= 13) {
        log.Print(L"error 2\n");
        return -1;
    }
    record.bFormatVersion = HexPairToValue(pReply + 12);
    if (nLength == 14) {
        log.Print(L"error 3\n");
        return -1;
    }
    if (pReply[14] != ';') {
        log.Print(L"error 4\n");
        return -1;
    }
    return InkInfoFields(pReply, nLength, record).Parse(kFieldsStart);
}

int AnalyzeInkRemainReply(const BYTE* pReply, int nLength, DWORD* pdwFirst, DWORD* pdwSecond) {
    if (!pReply || nLength <= 11 || !HasHeader(pReply, nLength)) return -1;
    if (!BytesAre(pReply + 9, "IR:")) return 0;
    // Two values of four characters, at 12 to 15 and 16 to 19, need 20 bytes.
    if (nLength < 20) return -1;
    for (int iPos : {12, 16}) {
        // One unavailable value makes the whole reply unavailable, and neither output is written.
        if (BytesAre(pReply + iPos, "NAVL") || BytesAre(pReply + iPos, "BUSY")) return 0;
    }
    // "IR:00640032;" yields 0x0064 = 100 and 0x0032 = 50.
    if (pdwFirst) *pdwFirst = HexDigitsToValue(pReply + 12, 4);
    if (pdwSecond) *pdwSecond = HexDigitsToValue(pReply + 16, 4);
    return nLength > 20 && pReply[20] == ';' ? 1 : -1;
}
