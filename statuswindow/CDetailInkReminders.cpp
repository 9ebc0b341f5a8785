// The ink reminders of the status window: the ink-order reminder after each status read, the
// ink-monitor records and starts after each progress report, and the buy-ink links' set-up.
#include <algorithm>

#include "CDetail.h"
#include "CInkMonitor.h"
#include "CInkOrder.h"
#include "CModelSettings.h"
#include "CRegistryKey.h"
#include "CTraceLog.h"
#include "IoUrlKey.h"
#include "ModuleState.h"
#include "StatusWindowDefs.h"
#include "OrdinalText.h"

namespace {

// Colour names of the ink-monitor records by the ink code of the status data.
struct InkColourName {
    WORD wInkCode;
    LPCWSTR lpszName;
};
constexpr InkColourName kInkColourNames[] = {{1, L"BK"}, {3, L"C"}, {6, L"LC"}, {4, L"M"}, {7, L"LM"}, {5, L"Y"}};

LPCWSTR ColourNameOf(WORD wInkCode) {
    for (const InkColourName& entry : kInkColourNames) {
        if (entry.wInkCode == wInkCode) return entry.lpszName;
    }
    return nullptr;
}

BOOL IsSpecialRemain(BYTE bRemain) {
    return bRemain == kInkCartridgeError || bRemain == kInkReplace || bRemain == kInkNotAvailable;
}

constexpr BYTE kErrorInkOut = 5;
constexpr BYTE kFirstLowInkWarning = 16;

// The driver's requests to the ink-monitor records: "software\Zorva\<driver> IC_JP".
CWStr DriverIcJpKey() { return CWStr(L"software\\Zorva\\") + pBaseInfo->DriverName + L" IC_JP"; }

// Brings the ink's record up to the status: a new colour starts it afresh, a higher level lets
// the monitor's notice come again. FALSE when the ink code has no colour name.
BOOL UpdateInkRecord(const CWStr& strUserKey, int iPosition, WORD wInkCode, BYTE bRemain) {
    LPCWSTR lpszColour = ColourNameOf(wInkCode);
    if (!lpszColour) return FALSE;
    CWStr strRecord;
    strRecord.Format(L"%s\\PopupInk%.2d", static_cast<LPCWSTR>(strUserKey), iPosition);
    CRegistryKey record(HKEY_CURRENT_USER, strRecord, TRUE, KEY_ALL_ACCESS);
    if (!record.IsOpen()) return TRUE;
    if (!IsSameText(record.QueryString(L"Color"), lpszColour)) {
        record.SetDWORD(L"Popup", 0);
        record.SetDWORD(L"InkRemain", 100);
        record.SetDWORD(L"IsPopup", 0);
        record.SetString(L"Color", lpszColour);
    }
    if (!IsSpecialRemain(bRemain)) {
        if (bRemain > record.QueryDWORD(L"InkRemain", 0)) record.SetDWORD(L"Popup", 0);
        record.UpdateDWORD(L"InkRemain", bRemain);
    }
    return TRUE;
}

}  // namespace

void CDetail::PopupInkOrder() {
    if (!m_pPrinterStatus || !m_pPrinterStatus->IsValid()) return;
    m_InkOrderReminder.Step(m_pPrinterStatus->GetStatusData());
}

void CDetail::ResetInkOrderReminder() {
    CInkOrder order;
    order.SetDisableState(m_strMonitoringKey);
    m_InkOrderReminder.Forget();
}

void CDetail::PopupInkMonitor() {
    CTraceLog log(L"CDetail::PopupInkMonitor");
    if (pBaseInfo->DriverName.IsEmpty()) return;
    // The driver's key is read; clearing its Initialize request needs more rights and is only
    // tried, so that a standard user keeps the records.
    CRegistryKey driverKey(HKEY_LOCAL_MACHINE, DriverIcJpKey(), FALSE, KEY_READ);
    if (!driverKey.IsOpen()) return;
    const DWORD dwInitialize = driverKey.QueryDWORD(L"Initialize", 0);
    const DWORD dwDisable = driverKey.QueryDWORD(L"Disable", 0);
    driverKey.Close();
    const CWStr strUserKey = m_strMonitoringKey + L"\\IC_JP";
    CRegistryKey userKey(HKEY_CURRENT_USER, strUserKey, TRUE, KEY_ALL_ACCESS);
    if (!userKey.IsOpen()) return;
    userKey.UpdateDWORD(L"Initialize", dwInitialize);
    userKey.UpdateDWORD(L"Disable", dwDisable);
    if (dwInitialize != 0) {
        for (CWStr strSub = userKey.EnumKey(0); !strSub.IsEmpty() && userKey.DeleteKey(strSub);
             strSub = userKey.EnumKey(0)) {}
        userKey.SetDWORD(L"Initialize", 0);
        CRegistryKey writable(HKEY_LOCAL_MACHINE, DriverIcJpKey(), FALSE, KEY_SET_VALUE);
        if (writable.IsOpen()) writable.SetDWORD(L"Initialize", 0);
    }
    if (dwDisable == 1) {
        log.Print(L"InkMonitorPopup Disable\n");
        return;
    }
    if (!m_pPrinterStatus || !m_pPrinterStatus->IsValid()) return;
    const PrinterStatusData& data = m_pPrinterStatus->GetStatusData();
    const int iInks = std::min(pModelSettings->InkColorNum, kMaxInks);
    for (int i = 0; i < iInks; ++i) {
        if (!UpdateInkRecord(strUserKey, i, data.wCodeSlots[i], data.bRemainingInk[i])) {
            log.Print(L"ink code %u of position %d has no colour\n", data.wCodeSlots[i], i);
            return;
        }
    }
    const CBaseInfo& pi = *pBaseInfo;
    CInkMonitor monitor;
    if (data.bErrorCode == kErrorInkOut) {
        for (int i = 0; i < iInks; ++i) {
            if (data.bRemainingInk[i] == 0)
                monitor.InkMonitorExec(pi.PrinterName, pi.DriverName, pi.PortName, pi.ModelID, L"E", i);
        }
    }
    const int iWarnings = std::min<int>(data.bWarningCount, kMaxWarnings);
    for (int w = 0; w < iWarnings; ++w) {
        const int iPosition = data.bWarningCodes[w] - kFirstLowInkWarning;
        if (iPosition >= 0 && iPosition < iInks) {
            monitor.InkMonitorExec(pi.PrinterName, pi.DriverName, pi.PortName, pi.ModelID, L"L", iPosition);
        }
    }
}

void CDetail::CheckInkOrderKey() {
    const BOOL bLink = CIoUrlKey(pBaseInfo->DriverName).IsOpen();
    m_View.m_Buttons.m_bLinkOn = bLink;
    m_View.m_Progress.m_bLinkOn = bLink;
}

void CDetail::SetBuyInkLinkText() {
    const CWStr strText = CInkOrder::GetBtnWhereToBuy(pBaseInfo->DriverName);
    if (strText.IsEmpty()) return;
    m_View.m_Buttons.SetLinkText(strText);
    m_View.m_Progress.SetLinkText(strText);
}
