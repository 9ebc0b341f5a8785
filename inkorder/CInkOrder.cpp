/*
 * Starts the driver's ink-order program with the printer's ink levels and looks after the registry
 * values that go with it. The constructor reads the program, the tank type and the border levels
 * from the driver named in pBaseInfo; the other methods work on those members. CallInkOrder turns
 * a level into a mode, builds the command text from the status and starts the program.
 * CheckPopupState looks for a mutex named after the registry key and the program.
 */
#include "CInkOrder.h"

#include <algorithm>

#include "CDatReader.h"
#include "CInkOrderInfo.h"
#include "CRegistryKey.h"
#include "CStatusInfo.h"
#include "CTraceLog.h"
#include "CommandFileStart.h"
#include "DriverPaths.h"
#include "KernelObjectName.h"
#include "ModuleState.h"

namespace {

// Matched by index with m_borders in ModeOfLevel, so the order here must follow the borders, with
// an entry for each.
constexpr LPCWSTR kModes[] = {L"AUTO20", L"AUTO10", L"AUTO05", L"AUTO00"};

CWStr InkOrderKey(LPCWSTR lpszDriver) {
    CWStr key = GetDriverDefinitionKey(lpszDriver) + L"\\InkOrder";
    return key.GetLength() < MAX_PATH ? key : CWStr();
}

// The part after the last backslash; empty when it would not fit 260 characters.
CWStr Tail(LPCWSTR lpszPath) {
    CWStr path(lpszPath);
    CWStr tail = path.Mid(path.ReverseFind(L'\\') + 1);
    return tail.GetLength() < MAX_PATH ? tail : CWStr();
}

CWStr Hex2(int value) {
    CWStr s;
    s.Format(L"%02X", value);
    return s;
}

CWStr Dec2(int value) {
    CWStr s;
    s.Format(L"%02d", value);
    return s;
}

}  // namespace

// The ink-order program and the ink tank type ("Software\Zorva\KLV3\Driver\<driver>\InkOrder",
// empty when that path does not fit 260 characters) come from one reading of the install data:
// the reminder builds an object at every step, and each reading asks the spooler and parses
// the whole file.
CInkOrder::CInkOrder() {
    const CWStr inkOrderKey = InkOrderKey(pBaseInfo->DriverName);
    // The values come back in the order of these names. CurrentDriverKey() is shared state that
    // must be set before an object is built, as PrStartView does before it opens the window.
    const DriverValueName names[] = {{CurrentDriverKey(), L"DepExe"}, {inkOrderKey, L"InkTankType"}};
    const std::vector<CWStr> values = CDatReader().GetPrivateRegStrings(pBaseInfo->PrinterName, names);
    m_strProgram = values[0];
    m_strInkTankType = values[1];
    m_bInkTankType = !m_strInkTankType.IsEmpty();
    ReadBorderLine(pBaseInfo->DriverName);
}

// The leading :: reaches the free function, which the member of the same name would otherwise
// hide.
void CInkOrder::ReadBorderLine(LPCWSTR lpszDriver) { ::ReadBorderLine(lpszDriver, m_borders); }

int CInkOrder::InitOrderLevels(LPCWSTR lpszKeyPath) {
    CTraceLog log(L"CInkOrder::InitOrderLevels");
    ReadBorderLine(pBaseInfo->DriverName);
    CRegistryKey key(HKEY_CURRENT_USER, lpszKeyPath, FALSE, KEY_ALL_ACCESS);
    if (!key.IsOpen()) return 0;
    for (LPCWSTR name : kOrderLevelNames) {
        // With null buffers the query only tells whether the value exists, so levels already
        // stored are kept and missing ones start at the first border.
        if (RegQueryValueExW(key.GetHandle(), name, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            key.SetDWORD(name, static_cast<DWORD>(m_borders[0]));
        }
    }
    return 1;
}

void CInkOrder::SetDisableState(LPCWSTR lpszKeyPath) {
    CTraceLog log(L"CInkOrder::SetDisableState");
    if (!m_bInkTankType) return;
    CRegistryKey key(HKEY_CURRENT_USER, lpszKeyPath, FALSE, KEY_ALL_ACCESS);
    if (!key.IsOpen()) return;
    key.SetDWORD(L"InkOrderDisable", 0);
    log.Print(L"dwValue : %d\n", 0);
}

int CInkOrder::CheckPopupState(LPCWSTR lpszKeyPath) {
    CTraceLog log(L"CInkOrder::CheckPopupState");
    log.Print(L"Registry Key Name : %s\n", lpszKeyPath ? lpszKeyPath : L"");
    if (m_strProgram.IsEmpty() || !lpszKeyPath) return 0;
    CWStr keyTail = Tail(lpszKeyPath), programFile = Tail(m_strProgram);
    if (keyTail.IsEmpty() || programFile.IsEmpty()) return 0;
    // A key ending in "\Printer1" and a program "C:\Ink\order.exe" give "/P Printer1/M order.exe".
    // Only the last parts are used, as a mutex name cannot hold the backslashes of a path.
    CWStr mutexName = CWStr(L"/P ") + keyTail + L"/M " + programFile;
    log.Print(L"Mutex Name : %s\n", static_cast<LPCWSTR>(mutexName));
    return NamedMutexExists(mutexName) ? 1 : 0;
}

// Only an exact match gives a mode: with borders 20, 10, 5 and 0, level 10 gives "AUTO10" and
// level 15 an empty text. If two borders are equal, the later one wins.
CWStr CInkOrder::ModeOfLevel(int iLevel) const {
    CWStr mode;
    for (size_t i = 0; i < m_borders.size(); ++i) {
        if (iLevel == m_borders[i]) mode = kModes[i];
    }
    return mode;
}

// The three lists have no separators and keep the same ink order, so the pairs at one position
// belong together. An ink with 50 remaining in code slot 7 adds "32" (hexadecimal) to remains and
// "07" to codes.
CWStr CInkOrder::BuildCommandText(const PrinterStatusData& status, LPCWSTR lpszMode) {
    CWStr remains, orders, codes;
    int count = std::min<int>(status.bInkCount, kOrderInks);
    for (int i = 0; i < count; ++i) {
        remains += Hex2(status.bRemainingInk[i]);
        orders += Dec2(CStatusInfo::GetInkColorOrder(status.wCodeSlots[i]));
        codes += Dec2(status.wCodeSlots[i]);
    }
    return CWStr(L" /A\n") + CommandFileLine(L" /T ", lpszMode) + CommandFileLine(L" /P ", pBaseInfo->PrinterName) +
           CommandFileLine(L" /D ", pBaseInfo->DriverName) + CommandFileLine(L" /M ", pBaseInfo->ModelID) +
           CommandFileLine(L" /O ", pBaseInfo->PortName) + CommandFileLine(L"/L ", remains) +
           CommandFileLine(L"/N ", orders) + CommandFileLine(L"/IC ", codes);
}

int CInkOrder::CallInkOrder(const PrinterStatusData& status, int iLevel) {
    CTraceLog log(L"CInkOrder::CallInkOrder");
    if (!m_bInkTankType) return 0;
    // A missing program is reported as 1, like a successful start; 0 stands for no tank type, an
    // unquotable name or a failed start.
    if (m_strProgram.IsEmpty()) return 1;
    // Just these four texts come from outside; the mode is from kModes and the lists hold digits,
    // so they need no check.
    if (!CheckQuotable(pBaseInfo->PrinterName, L"printer name", log) ||
        !CheckQuotable(pBaseInfo->DriverName, L"driver name", log) ||
        !CheckQuotable(pBaseInfo->ModelID, L"model ID", log) || !CheckQuotable(pBaseInfo->PortName, L"port name", log))
        return 0;
    CWStr text = BuildCommandText(status, ModeOfLevel(iLevel));
    return StartWithCommandFile(m_strProgram, text, log) ? 1 : 0;
}

// Reads the given driver's IO_URL key on each call and uses nothing the constructor loaded.
CWStr CInkOrder::GetBtnWhereToBuy(LPCWSTR lpszDriver) {
    CIoUrlKey key(lpszDriver);
    return key.ReadWhole(L"Custom_BtnWhereToBuy");
}
