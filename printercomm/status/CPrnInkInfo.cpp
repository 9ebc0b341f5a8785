/*
 * Composes cartridge names from a resource string and a value that the printer driver's data file
 * holds for the cartridge number. The public methods that take a printer go through UseDataFile,
 * which remembers the last printer and its file, so repeated calls for one printer skip the driver
 * lookup. Values over the length limits make a call fail instead of being cut.
 */
#include "CPrnInkInfo.h"
#include "DriverDataFile.h"
#include "PrinterDriverInfo.h"
#include "CTraceLog.h"
#include "OrdinalText.h"
#include <string>

namespace {

// The position in this array is the cartridge number that the ink tables refer to, so the order
// must not change: number 5 reads the key LC.
const LPCWSTR kInkInfoKeys[kInkInfoKeyCount] = {
    L"BK", L"CL", L"CY", L"MA", L"YE", L"LC", L"LM", L"DY", L"PK", L"LK", L"MK", L"RD", L"BL", L"LLK", L"CB", L"OR",
};

}  // namespace

LPCWSTR InkInfoKey(int iCartridgeNumber) {
    if (iCartridgeNumber < 0 || iCartridgeNumber >= kInkInfoKeyCount) {
        return nullptr;
    }
    return kInkInfoKeys[iCartridgeNumber];
}

BOOL CPrnInkInfo::UseDataFile(LPCWSTR lpszPrinter) {
    // The data file belongs to one printer: a different printer looks it up again.
    if (lpszPrinter == nullptr || !IsSameText(m_strPrinter, lpszPrinter)) {
        m_strPrinter = lpszPrinter;
        m_strDataFile.Empty();
    }
    CPrinterDriverInfo driver;
    // Only a path that was found is kept; after a failed lookup the file stays empty and the next
    // call tries again.
    if (m_strDataFile.IsEmpty() && driver.LoadByPrinter(m_strPrinter, 2)) {
        m_strDataFile = driver.DataFile();
    }
    return !m_strDataFile.IsEmpty();
}

BOOL CPrnInkInfo::ReadInkInfoKey(LPCWSTR lpszDataFile, int iCartridgeNumber, CWStr& strOut) {
    strOut.Empty();
    const LPCWSTR lpszKey = InkInfoKey(iCartridgeNumber);
    if (lpszKey == nullptr) {
        return FALSE;
    }
    strOut = ReadIniValue(lpszDataFile, L"InkInfo", lpszKey, kInkInfoTextMax);
    return !strOut.IsEmpty();
}

BOOL CPrnInkInfo::GetCardridgeTypeName(UINT uStringId, CWStr& strOut) const {
    if (!strOut.LoadString(uStringId, m_hResource) || strOut.GetLength() > kInkInfoTextMax) {
        strOut.Empty();
        return FALSE;
    }
    return TRUE;
}

BOOL CPrnInkInfo::GetVifInkInfo(LPCWSTR lpszPrinter, int iCartridgeNumber, CWStr& strOut) {
    strOut.Empty();
    // The number is checked first, so one without a key costs no driver lookup.
    if (InkInfoKey(iCartridgeNumber) == nullptr || !UseDataFile(lpszPrinter)) {
        return FALSE;
    }
    return ReadInkInfoKey(m_strDataFile, iCartridgeNumber, strOut);
}

BOOL CPrnInkInfo::GetVifInkInfoVertical(LPCWSTR lpszPrinter, int iCartridgeNumber, CWStr& strOut) {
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
    // Each slash becomes two characters, so the text can outgrow the limit that its source met:
    // 127 characters with one slash make 128 and are refused. strOut is then left as the caller
    // passed it.
    if (strVertical.size() > kInkInfoVerticalMax) {
        return FALSE;
    }
    strOut = strVertical.c_str();
    return TRUE;
}

LPCWSTR CPrnInkInfo::GetCardridgeTypeNum(LPCWSTR lpszPrinter, UINT uStringId, int iCartridgeNumber) {
    CTraceLog log(L"CPrnInkInfo::GetCardridgeTypeNum");
    if (!UseDataFile(lpszPrinter)) {
        log.Print(L"no data file for the printer\n");
        return nullptr;
    }
    CWStr strName, strValue;
    if (!GetCardridgeTypeName(uStringId, strName) || !ReadInkInfoKey(m_strDataFile, iCartridgeNumber, strValue)) {
        return nullptr;
    }
    CWStr strComposed = strName + strValue;
    if (strComposed.GetLength() > kComposedNameMax) {
        return nullptr;
    }
    // Stored in the member because the caller gets a bare pointer; the local string would be gone
    // on return.
    m_strComposed = strComposed;
    return m_strComposed;
}
