/*
 * Holds what the dialog knows about its printer and turns it into the texts on show.
 * ReBuildOrderInfo copies the caller's record, reads the driver's borders and custom texts and
 * splits the packed two-character lists into ink codes, colour codes and remains by position. Each
 * ink code leads through InkInformationTable to a cartridge name, which a driver value can
 * replace. GetMainMessage finally combines borders, remains and names into the main text. The
 * popup setting stands apart and is read from the registry key named in pBaseInfo.
 */
#include "CInkOrderInfo.h"

#include <cwchar>
#include <cwctype>

#include "CPrnInkName.h"
#include "CRegistryKey.h"
#include "CTraceLog.h"
#include "HexDigit.h"
#include "ModuleState.h"
#include "TextTemplate.h"

namespace {

constexpr UINT IDS_BUTTON_WHERE_TO_BUY = 31081;
constexpr UINT IDS_BUTTON_REMIND_LATER = 31082;
constexpr UINT IDS_LAYOUT_VERSION = 31101;
constexpr UINT IDS_MESSAGE_ENABLED = 31250;   // + order type - 3
constexpr UINT IDS_MESSAGE_DISABLED = 31600;  // + order type - 3

// The index is the order type minus kOrderTypeMenu, the same row as in m_customMessages and the
// message string ids, so the order here must follow the order types.
constexpr LPCWSTR kCustomMessages[] = {L"Custom_MsgMenu", L"Custom_Msg20", L"Custom_Msg10", L"Custom_Msg05",
                                       L"Custom_Msg00"};

LPCWSTR Text(LPCWSTR p) { return p ? p : L""; }

// Applies fn to each whole pair of characters of the text, at most six; returns the count.
template <class Fn>
int ForEachPair(LPCWSTR lpszText, Fn fn) {
    int count = 0;
    size_t length = lpszText ? wcslen(lpszText) : 0;
    // An odd last character is dropped: "0A1" gives one pair. The pointer passed to fn leads into
    // the longer text and is not terminated after the pair, so fn must read two characters only.
    for (size_t at = 0; at + 2 <= length && count < kOrderInks; at += 2) fn(count++, lpszText + at);
    return count;
}

bool PairIs(const wchar_t* pair, LPCWSTR code) { return CompareStringOrdinal(pair, 2, code, 2, TRUE) == CSTR_EQUAL; }

// Turns a pair into an amount in hexadecimal or one of three state values: "32" gives 50, "1Z"
// gives 16 and "Z1" gives 0. The letter codes must be tested first, since "CI" would otherwise be
// read as hex C and give 192.
int RemainOfPair(const wchar_t* pair) {
    if (PairIs(pair, L"NA")) return 255;
    if (PairIs(pair, L"RE") || PairIs(pair, L"WE")) return 254;
    if (PairIs(pair, L"CI")) return 253;
    int high = HexDigitValue(pair[0]);
    if (high < 0) return 0;
    int low = HexDigitValue(pair[1]);
    return low < 0 ? high * 16 : high * 16 + low;
}

// The layout version of the resource library (string 31101, at most 8 characters); 0 when none.
int LayoutVersion(HMODULE hResource) {
    WCHAR szVersion[9] = {};
    if (LoadStringW(hResource, IDS_LAYOUT_VERSION, szVersion, 9) <= 0) return 0;
    return _wtoi(szVersion);
}

CWStr LoadFrom(HMODULE hResource, UINT id) {
    CWStr text;
    text.LoadString(id, hResource);
    return text;
}

}  // namespace

// Fails only for a null argument; null texts in the record become empty ones. The driver name must
// be stored before the borders and custom texts are read with it, and the ink codes must be set
// before GetCartridgeNumbers looks up names by them. The shut-off state is not settled here.
BOOL CInkOrderInfo::ReBuildOrderInfo(HMODULE hResource, const InkOrderDlgParam* pParam) {
    CTraceLog log(L"CInkOrderInfo::ReBuildOrderInfo");
    if (!hResource || !pParam) return FALSE;
    m_iOrderType = pParam->OrderType;
    m_strPrinterName = Text(pParam->PrinterName);
    m_strDriverName = Text(pParam->DriverName);
    m_strPortName = Text(pParam->PortName);
    m_strModelID = Text(pParam->ModelID);
    m_strInkTankType = Text(pParam->InkTankType);
    m_strOrderURL = Text(pParam->OrderURL);
    m_strNotifyCode = Text(pParam->ColorNotifyCode);
    m_strInkLeft = Text(pParam->InkLeft);
    log.Print(L"OderFlag = %d\n", m_iOrderType);
    log.Print(L"PrinterName = %s\n", static_cast<LPCWSTR>(m_strPrinterName));
    log.Print(L"DriverName = %s\n", static_cast<LPCWSTR>(m_strDriverName));
    log.Print(L"PortName = %s\n", static_cast<LPCWSTR>(m_strPortName));
    log.Print(L"ModelID = %s\n", static_cast<LPCWSTR>(m_strModelID));
    log.Print(L"InkTankType = %s\n", static_cast<LPCWSTR>(m_strInkTankType));
    log.Print(L"OrderURL = %s\n", static_cast<LPCWSTR>(m_strOrderURL));
    log.Print(L"NotifyCode = %s\n", static_cast<LPCWSTR>(m_strNotifyCode));
    log.Print(L"InkRemain = %s\n", static_cast<LPCWSTR>(m_strInkLeft));

    ReadBorderLine();
    log.Print(L"BorderLine[0] = %d, BorderLine[1] = %d, BorderLine[2] = %d, BorderLine[3] = %d\n", m_borders[0],
              m_borders[1], m_borders[2], m_borders[3]);
    ReadCustomTexts();
    log.Print(L"BtnWhereToBuy = %s, BtnRemindMeLater = %s, BtnCancel = %s\n", static_cast<LPCWSTR>(m_strBtnWhereToBuy),
              static_cast<LPCWSTR>(m_strBtnRemindMeLater), static_cast<LPCWSTR>(m_strBtnCancel));
    SetInkCode(pParam->InkCodes);
    GetCartridgeNumbers(hResource);
    ParseRemain();
    ParseNotifyCode();
    return TRUE;
}

void CInkOrderInfo::ReadBorderLine() { ::ReadBorderLine(m_strDriverName, m_borders); }

void CInkOrderInfo::ReadCustomTexts() {
    CIoUrlKey key(m_strDriverName);
    // Without the driver's key the custom texts keep their present values, and the callers use the
    // library's strings for empty ones.
    if (!key.IsOpen()) return;
    m_strBtnWhereToBuy = key.ReadWhole(L"Custom_BtnWhereToBuy");
    m_strBtnRemindMeLater = key.ReadWhole(L"Custom_BtnRemindMeLater");
    m_strBtnCancel = key.ReadWhole(L"Custom_BtnCancel");
    for (size_t i = 0; i < m_customMessages.size(); ++i) m_customMessages[i] = key.ReadWhole(kCustomMessages[i]);
}

// Reads two decimal digits for each position, so "0306" gives codes 3 and 6 and leaves the other
// four at 0. A null text keeps all codes as they are.
void CInkOrderInfo::SetInkCode(LPCWSTR lpszCodes) {
    if (!lpszCodes) return;
    CTraceLog log;
    m_inkCodes.fill(0);
    ForEachPair(lpszCodes, [&](int i, const wchar_t* pair) {
        m_inkCodes[i] = static_cast<WORD>(ParseDecimal(pair, pair + 2));
        log.Print(L"InkCode = %#x\n", m_inkCodes[i]);
    });
}

// Positions beyond the end of the text keep their colour code. The code at position 0 is the one
// DetermineLevelsPresent tests.
void CInkOrderInfo::ParseNotifyCode() {
    CTraceLog log;
    ForEachPair(m_strNotifyCode, [&](int i, const wchar_t* pair) {
        m_cartridges[i].NotifyCode = ParseDecimal(pair, pair + 2);
        log.Print(L"NotifyCode = %d\n", m_cartridges[i].NotifyCode);
    });
}

void CInkOrderInfo::ParseRemain() {
    m_iRemainCount = 0;
    // An empty text gives no levels and leaves m_bRemainsGiven unchanged, so the dialog can still
    // ask the printer.
    if (m_strInkLeft.IsEmpty()) {
        m_remains.fill(0);
        return;
    }
    m_iRemainCount = ForEachPair(m_strInkLeft, [&](int i, const wchar_t* pair) { m_remains[i] = RemainOfPair(pair); });
    m_bRemainsGiven = TRUE;
}

BOOL CInkOrderInfo::ReadIoUrlText(LPCWSTR lpszValueName, LPCWSTR lpszDriver, CWStr& strOut) {
    CIoUrlKey key(lpszDriver);
    strOut = key.ReadLimited(lpszValueName);
    return !strOut.IsEmpty();
}

// Finds the name by position and ink code, then lets the driver's values replace it. FALSE for a
// position without a table row or name string; both output texts are then left untouched.
BOOL CInkOrderInfo::GetCartridgeNumber(HMODULE hResource, int iPosition, CWStr& strName, CWStr& strInformation) {
    CTraceLog log(L"GetCartridgeNumber");
    if (!hResource || iPosition < 0 || iPosition >= kOrderInks) return FALSE;
    const InkNameEntry* pRow = FindInkNameEntry(InkInformationTable, iPosition, m_inkCodes[iPosition]);
    if (!pRow) return FALSE;
    CWStr s1 = LoadFrom(hResource, pRow->uStringId), s2;
    CPrnInkInfo inkInfo(hResource);
    inkInfo.GetVifInkInfoVertical(m_strPrinterName, pRow->iCartridgeNumber, s2);
    // The library's name is required even when the driver has a replacement, as this test comes
    // first.
    if (s1.IsEmpty()) return FALSE;

    WCHAR szName[4], szInformation[4];
    // Position 0 reads the values "011" and "111", position 5 reads "016" and "116". Three digits
    // and the terminator fill the buffers exactly, which holds because the position is below
    // kOrderInks.
    swprintf(szName, 4, L"01%d", iPosition + 1);
    swprintf(szInformation, 4, L"11%d", iPosition + 1);
    CWStr overrideName, overrideInformation;
    if (ReadIoUrlText(szName, m_strDriverName, overrideName)) {
        strName = overrideName;
        // A replaced name brings its own information text, even an empty one; the library's
        // information is not mixed with it.
        ReadIoUrlText(szInformation, m_strDriverName, overrideInformation);
        strInformation = overrideInformation;
    } else {
        strName = s1;
        strInformation = s2;
    }
    log.Print(L"csBuff1 = %s, csBuff2 = %s\n", static_cast<LPCWSTR>(strName), static_cast<LPCWSTR>(strInformation));
    return TRUE;
}

void CInkOrderInfo::GetCartridgeNumbers(HMODULE hResource) {
    CTraceLog log;
    for (int i = 0; i < kOrderInks; ++i) {
        CWStr name, information;
        // The first position without a name ends the walk, and the later cartridges keep their
        // former texts.
        if (!GetCartridgeNumber(hResource, i, name, information)) break;
        m_cartridges[i].Name = name;
        m_cartridges[i].Information = information;
        log.Print(L"Buff1 = %s, Buff2 = %s\n", static_cast<LPCWSTR>(name), static_cast<LPCWSTR>(information));
    }
}

BOOL CInkOrderInfo::GetCartridgeText(int iPosition, CWStr& strOut, int iKind) const {
    strOut.Empty();
    if (iPosition < 0 || iPosition >= kOrderInks) return FALSE;
    if (iKind == 1)
        strOut = m_cartridges[iPosition].Name;
    else if (iKind == 2)
        strOut = m_cartridges[iPosition].Information;
    return !strOut.IsEmpty();
}

DWORD CInkOrderInfo::GetRemain(int iPosition) const {
    // A position out of range gives 0xFFFFFFFF, which no parsed pair can produce, as those end at
    // 255.
    return iPosition >= 0 && iPosition < kOrderInks ? static_cast<DWORD>(m_remains[iPosition]) : 0xFFFFFFFF;
}

// The user's own value comes first, then the driver's EnablePopup, and only 1 counts as on. When
// the user's key does not open, the answer is FALSE without asking the driver.
BOOL CInkOrderInfo::GetEnablePopupState() {
    CRegistryKey key(HKEY_CURRENT_USER, pBaseInfo->CurrentUserKey, FALSE, KEY_READ);
    if (!key.IsOpen()) return FALSE;
    DWORD value = key.QueryDWORD(L"IoEnablePopup", 0xFFFFFFFF);
    if (value == 0xFFFFFFFF) {
        CIoUrlKey driverKey(pBaseInfo->DriverName);
        value = driverKey.ReadDWORD(L"EnablePopup", 0);
        if (value == 0xFFFFFFFF) value = 0;
    }
    return value == 1;
}

CWStr CInkOrderInfo::CartridgeList(DWORD dwBorder, const int* pSecondLine) const {
    CWStr list(L"\r\n");
    for (int i = 0; i < kOrderInks; ++i) {
        DWORD remain = static_cast<DWORD>(m_remains[i]);
        // Lists a cartridge that is empty or below the border: with a border of 20, levels 0 and
        // 19 are listed and 20 is not. The test for 0 is needed because nothing lies below a
        // border of 0.
        if (remain != 0 && remain >= dwBorder) continue;
        list += m_cartridges[i].Name;
        if (pSecondLine && pSecondLine[i] == 1 && !m_cartridges[i].Information.IsEmpty()) {
            list += L" ";
            list += m_cartridges[i].Information;
        }
        list += L"\r\n";
    }
    return list;
}

// Composes the main text from a template, the button captions and the cartridge list. FALSE for an
// unsupported layout version or order type; TRUE with an empty text while the shut-off state is
// undecided, so the caller must test the text itself.
BOOL CInkOrderInfo::GetMainMessage(HMODULE hResource, const int* pSecondLine, CWStr& strOut) const {
    CTraceLog log(L"CInkOrderInfo::GetMainMessage\n");
    strOut.Empty();
    // A menu order belongs to no border, so each cartridge below 100 is listed; the state values
    // 253 to 255 drop out.
    DWORD dwBorder = 100;
    if (m_iOrderType >= kOrderTypeAuto20 && m_iOrderType <= kOrderTypeAuto00) {
        dwBorder = static_cast<DWORD>(m_borders[m_iOrderType - kOrderTypeAuto20]);
    }
    log.Print(L"iOrderType : %d\n", m_iOrderType);
    log.Print(L"dwCurBorder : %d\n", dwBorder);
    CWStr C = CartridgeList(dwBorder, pSecondLine);
    log.Print(L"Cartridge Code:%s\n", static_cast<LPCWSTR>(C));
    log.Print(L"Printer Name:%s\n", static_cast<LPCWSTR>(m_strPrinterName));

    int version = LayoutVersion(hResource);
    if (version != 1 && version != 3) return FALSE;
    if (m_iOrderType < kOrderTypeMenu || m_iOrderType > kOrderTypeAuto00) return FALSE;
    if (m_iShutOffState != kShutOffDisable && m_iShutOffState != kShutOffEnable) return TRUE;

    const int row = m_iOrderType - kOrderTypeMenu;
    const bool enabled = m_iShutOffState == kShutOffEnable;
    CWStr M = m_customMessages[row];
    // The driver's own message wins. Otherwise the row is added to the base id: AUTO10 is row 2
    // and loads string 31252 with the shut-off enabled, 31602 with it disabled.
    if (M.IsEmpty()) M = LoadFrom(hResource, (enabled ? IDS_MESSAGE_ENABLED : IDS_MESSAGE_DISABLED) + row);
    CWStr B = m_strBtnWhereToBuy.IsEmpty() ? LoadFrom(hResource, IDS_BUTTON_WHERE_TO_BUY) : m_strBtnWhereToBuy;
    if (m_iOrderType == kOrderTypeMenu) {
        log.Print(L"MainTemp = %s, ButtonName = %s\n", static_cast<LPCWSTR>(M), static_cast<LPCWSTR>(B));
    }
    CWStr R = m_strBtnRemindMeLater.IsEmpty() ? LoadFrom(hResource, IDS_BUTTON_REMIND_LATER) : m_strBtnRemindMeLater;
    LPCWSTR P = m_strPrinterName;
    const bool v1 = version == 1;

    // The values fill the template by position, so each list's order must match the strings of its
    // layout version, and custom messages must follow it too. The printer name appears only in
    // version 1 with the shut-off disabled, and the remind-later caption only for the types that
    // enable that button.
    if (m_iOrderType == kOrderTypeMenu) {
        strOut = enabled ? FillPlaceholders(M, {B, C}) : v1 ? FillPlaceholders(M, {B, P}) : FillPlaceholders(M, {B});
    } else if (m_iOrderType == kOrderTypeAuto00) {
        strOut = enabled ? (v1 ? FillPlaceholders(M, {B, C}) : FillPlaceholders(M, {C, B}))
                 : v1    ? FillPlaceholders(M, {C, B, P})
                         : FillPlaceholders(M, {C, B});
    } else {
        strOut = enabled ? (v1 ? FillPlaceholders(M, {B, C, R}) : FillPlaceholders(M, {C, B, R}))
                 : v1    ? FillPlaceholders(M, {C, B, P, R})
                         : FillPlaceholders(M, {C, B, R});
    }
    return TRUE;
}
