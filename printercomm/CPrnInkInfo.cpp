/*
 * Reads cartridge texts from the [InkInfo] section of the data file that belongs to a printer's
 * driver. A cartridge number is turned into a key name, UseDataFile finds and remembers the file
 * through the spooler, and ReadInkInfoKey fetches the value. The public calls return that value as
 * it is, split into lines, or joined to a name from the string resources. Texts over the length
 * limits are refused, not cut.
 */
#include "CPrnInkInfo.h"
#include "CPrinterHandle.h"
#include "CTraceLog.h"
#include <string>
#include <vector>

namespace {

// The position in this table is the cartridge number, so reordering the entries would change which
// key a number reads.
const LPCWSTR kInkInfoKeys[kInkInfoKeyCount] = {
    L"BK", L"CL", L"CY", L"MA", L"YE", L"LC", L"LM", L"DY",
    L"PK", L"LK", L"MK", L"RD", L"BL", L"LLK", L"CB", L"OR",
};

// The data file of the printer's driver (DRIVER_INFO_2); empty on failure.
CWStr QueryDriverDataFile(LPCWSTR lpszPrinter)
{
    CPrinterHandle printer;
    if (!printer.Open(lpszPrinter)) {
        return CWStr();
    }
    DWORD dwNeeded = 0;
    // This first call is meant to fail: it has no buffer and just reports the size needed for the
    // structure and the strings behind it.
    GetPrinterDriverW(printer.Get(), nullptr, 2, nullptr, 0, &dwNeeded);
    if (dwNeeded < sizeof(DRIVER_INFO_2W)) {
        return CWStr();
    }
    std::vector<BYTE> buffer(dwNeeded);
    if (!GetPrinterDriverW(printer.Get(), nullptr, 2, buffer.data(), dwNeeded, &dwNeeded)) {
        return CWStr();
    }
    // pDataFile points into the buffer, so the text has to be copied before the buffer goes.
    return CWStr(reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data())->pDataFile);
}

}  // namespace

LPCWSTR InkInfoKey(int iCartridgeNumber)
{
    if (iCartridgeNumber < 0 || iCartridgeNumber >= kInkInfoKeyCount) {
        return nullptr;
    }
    return kInkInfoKeys[iCartridgeNumber];
}

BOOL CPrnInkInfo::UseDataFile(LPCWSTR lpszPrinter)
{
    // The data file belongs to one printer: a different printer looks it up again.
    if (lpszPrinter == nullptr || lstrcmpW(m_strPrinter, lpszPrinter) != 0) {
        m_strPrinter = lpszPrinter;
        m_strDataFile.Empty();
    }
    // A failed lookup leaves the name empty, so the next call for the same printer asks the
    // spooler again.
    if (m_strDataFile.IsEmpty()) {
        m_strDataFile = QueryDriverDataFile(m_strPrinter);
    }
    return !m_strDataFile.IsEmpty();
}

BOOL CPrnInkInfo::ReadInkInfoKey(LPCWSTR lpszDataFile, int iCartridgeNumber, CWStr& strOut)
{
    strOut.Empty();
    const LPCWSTR lpszKey = InkInfoKey(iCartridgeNumber);
    if (lpszKey == nullptr || lpszDataFile == nullptr || *lpszDataFile == L'\0') {
        return FALSE;
    }
    // One character more than a value may hold, so that a longer value is seen and refused.
    WCHAR szValue[kInkInfoTextMax + 2] = {};
    const DWORD dwLength = GetPrivateProfileStringW(L"InkInfo", lpszKey, L"", szValue,
                                                    kInkInfoTextMax + 2, lpszDataFile);
    // A cut value reports the buffer size less one, which is kInkInfoTextMax + 1 and so falls
    // outside the limit. A missing key and an empty value both give 0.
    if (dwLength == 0 || dwLength > kInkInfoTextMax) {
        return FALSE;
    }
    strOut = szValue;
    return TRUE;
}

BOOL CPrnInkInfo::GetCardridgeTypeName(UINT uStringId, CWStr& strOut) const
{
    if (!strOut.LoadString(uStringId, m_hResource) || strOut.GetLength() > kInkInfoTextMax) {
        strOut.Empty();
        return FALSE;
    }
    return TRUE;
}

BOOL CPrnInkInfo::GetVifInkInfo(LPCWSTR lpszPrinter, int iCartridgeNumber, CWStr& strOut)
{
    strOut.Empty();
    if (InkInfoKey(iCartridgeNumber) == nullptr || !UseDataFile(lpszPrinter)) {
        return FALSE;
    }
    return ReadInkInfoKey(m_strDataFile, iCartridgeNumber, strOut);
}

// Puts each part between slashes on its own line, so "A/B" becomes "A", CR LF, "B". On failure
// strOut keeps its former content, unlike in GetVifInkInfo, which empties it.
BOOL CPrnInkInfo::GetVifInkInfoVertical(LPCWSTR lpszPrinter, int iCartridgeNumber, CWStr& strOut)
{
    CWStr strValue;
    if (!GetVifInkInfo(lpszPrinter, iCartridgeNumber, strValue)) {
        return FALSE;
    }
    std::wstring strVertical;
    for (LPCWSTR p = strValue; *p != L'\0'; ++p) {
        if (*p == L'/') {
            strVertical += L"\r\n";
        } else {
            strVertical += *p;
        }
    }
    // Checked after the split because each slash grows from one character to two.
    if (strVertical.size() > kInkInfoVerticalMax) {
        return FALSE;
    }
    strOut = strVertical.c_str();
    return TRUE;
}

LPCWSTR CPrnInkInfo::GetCardridgeTypeNum(LPCWSTR lpszPrinter, UINT uStringId, int iCartridgeNumber)
{
    CTraceLog log(L"CPrnInkInfo::GetCardridgeTypeNum");
    if (!UseDataFile(lpszPrinter)) {
        log.Print(L"no data file for the printer\n");
        return nullptr;
    }
    CWStr strName, strValue;
    if (!GetCardridgeTypeName(uStringId, strName) ||
        !ReadInkInfoKey(m_strDataFile, iCartridgeNumber, strValue)) {
        return nullptr;
    }
    CWStr strComposed = strName + strValue;
    if (strComposed.GetLength() > kComposedNameMax) {
        return nullptr;
    }
    // The returned pointer refers to this member, so it holds only until a later successful call
    // replaces the text or the object goes.
    m_strComposed = strComposed;
    return m_strComposed;
}
