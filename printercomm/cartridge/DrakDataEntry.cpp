/*
 * Looks up a cartridge in the data file by the two numbers its chip reports. FindDrakCartridge
 * searches the black and the colour list through FindInList, which builds one key after another;
 * GetInfoFileDRAKData reads each value, has ParseHexText decode it and splits it at the commas.
 * Nothing is cached, so each lookup reads the file again.
 */
#include "DrakDataEntry.h"

#include <cwchar>
#include <string>

#include "CartridgeReplies.h"

namespace {

constexpr int kMaxText = 259;

// The entries of one list ("BLACK" or "COLOR"), first match of IC1 and IC2.
BOOL FindInList(LPCWSTR lpszDataFile, LPCWSTR lpszList, DWORD dwIC1, DWORD dwIC2, DrakDataEntry& found, int& iIndex) {
    // Two digits allow the keys 00 to 99; the first absent or empty key ends the search, so
    // entries behind a gap are not found.
    for (int n = 0; n < 100; ++n) {
        wchar_t szKey[16];
        _snwprintf(szKey, 16, L"%s%02d", lpszList, n);
        DrakDataEntry entry;
        if (!GetInfoFileDRAKData(lpszDataFile, szKey, entry)) return FALSE;
        if (entry.dwIC1 == dwIC1 && entry.dwIC2 == dwIC2) {
            found = entry;
            iIndex = n;
            return TRUE;
        }
    }
    return FALSE;
}

DWORD DecimalField(const std::wstring& field) { return static_cast<DWORD>(wcstoul(field.c_str(), nullptr, 10)); }

}  // namespace

CWStr ParseHexText(LPCWSTR lpszHex) {
    if (!lpszHex) return CWStr();
    const size_t nDigits = wcslen(lpszHex);
    if (nDigits % 2 != 0) return CWStr();
    CWStr strAt;
    strAt.LoadString(IDS_DRAK_AT_SIGN);
    std::wstring text;
    for (size_t i = 0; i < nDigits && static_cast<int>(text.size()) < kMaxText; i += 2) {
        // Wide characters outside ASCII become 0, no hex digit. Plain narrowing would turn U+0141
        // into 0x41, an 'A'.
        const BYTE pair[2] = {static_cast<BYTE>(lpszHex[i] < 0x80 ? lpszHex[i] : 0),
                              static_cast<BYTE>(lpszHex[i + 1] < 0x80 ? lpszHex[i + 1] : 0)};
        const wchar_t ch = HexPairToValue(pair);
        if (ch == L'@')
            text += static_cast<LPCWSTR>(strAt);
        else
            text += ch;
    }
    // The string put in for '@' may be longer than one character and carry the text past the
    // limit.
    if (static_cast<int>(text.size()) > kMaxText) text.resize(kMaxText);
    return CWStr(text.c_str());
}

int GetInfoFileDRAKData(LPCWSTR lpszDataFile, LPCWSTR lpszKey, DrakDataEntry& entry) {
    wchar_t szValue[260] = {};
    GetPrivateProfileStringW(L"DRAK", lpszKey, L"", szValue, 260, lpszDataFile);
    if (!szValue[0]) return 0;
    const CWStr strText = ParseHexText(szValue);
    std::wstring fields[3];
    int iField = 0;
    // "31302C322C41" decodes to "10,2,A": IC1 10, IC2 2, name "A". A third comma ends the loop, so
    // a name cannot contain one; missing numbers become 0.
    for (LPCWSTR p = strText; *p && iField < 3; ++p) {
        if (*p == L',') {
            ++iField;
            continue;
        }
        fields[iField] += *p;
    }
    entry.dwIC1 = DecimalField(fields[0]);
    entry.dwIC2 = DecimalField(fields[1]);
    entry.strName = fields[2].c_str();
    return 1;
}

BOOL FindDrakCartridge(LPCWSTR lpszDataFile, DWORD dwIC1, DWORD dwIC2, CWStr& strName, UINT& uTypeId) {
    BOOL bFound = FALSE;
    DrakDataEntry entry;
    int n = 0;
    if (FindInList(lpszDataFile, L"BLACK", dwIC1, dwIC2, entry, n)) {
        strName = entry.strName;
        uTypeId = IDS_DRAK_BLACK_TYPE + n;
        bFound = TRUE;
    }
    // Searched even after a black match, so that a colour match can replace it. Without any match
    // both outputs stay untouched.
    if (FindInList(lpszDataFile, L"COLOR", dwIC1, dwIC2, entry, n)) {
        strName = entry.strName;
        uTypeId = IDS_DRAK_COLOR_TYPE + n;
        bFound = TRUE;
    }
    return bFound;
}
