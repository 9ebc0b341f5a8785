// The status agent's side of CCheckBid: whether the agent allows monitoring a printer and
// whether the bidirectional library's request router is shared.
#include <cwchar>
#include <cwctype>

#include "CCheckBid.h"
#include "CRegistryKey.h"
#include "CTraceLog.h"
#include "CWardelControl.h"

namespace {

constexpr WCHAR kRouterKey[] = L"Software\\Zorva\\TQPrinter\\TQRequestRouter";
constexpr WCHAR kWardelKey[] = L"Software\\Zorva\\TQPrinter\\Wardel";
constexpr WCHAR kWardel2Key[] = L"Software\\Zorva\\TQPrinter\\Wardel2";
constexpr WCHAR kWardel4Key[] = L"Software\\Zorva\\TQPrinter4\\Wardel4";
constexpr WCHAR kAllowMonitoring[] = L"AllowMonitoring";

// "TQP" followed by two digits, nothing more.
bool IsRouterValueName(LPCWSTR lpszName) {
    return wcslen(lpszName) == 5 && wcsstr(lpszName, L"TQP") && iswdigit(lpszName[3]) && iswdigit(lpszName[4]);
}

// The value's data (at most 64 bytes) is the text "SHARE" in any case.
bool HoldsShare(const CRegistryKey& key, LPCWSTR lpszName) {
    return _wcsicmp(key.QueryString(lpszName, L"", 64), L"SHARE") == 0;
}

// The DWORD "AllowMonitoring" of the key is present and not 0.
BOOL AllowsMonitoring(LPCWSTR lpszKey) {
    CRegistryKey key(HKEY_LOCAL_MACHINE, lpszKey);
    return key.GetDWORD(kAllowMonitoring).value_or(0) != 0;
}

}  // namespace

BOOL CCheckBid::IsRequestRouterShared() {
    CRegistryKey key(HKEY_LOCAL_MACHINE, kRouterKey);
    if (!key.IsOpen()) return FALSE;
    for (DWORD dwIndex = 0;; ++dwIndex) {
        WCHAR name[16] = {};
        DWORD cchName = 16;
        const LONG lResult =
            RegEnumValueW(key.GetHandle(), dwIndex, name, &cchName, nullptr, nullptr, nullptr, nullptr);
        // A name too long for the buffer cannot be a router value: it is passed over.
        if (lResult == ERROR_MORE_DATA) continue;
        if (lResult != ERROR_SUCCESS || !name[0]) return FALSE;
        if (IsRouterValueName(name) && HoldsShare(key, name)) return TRUE;
    }
}

BOOL CCheckBid::IsMonitoringAllowed() const {
    switch (m_nGeneration) {
    case 4: return IsWardel4Monitoring();
    case 3: return FALSE;
    case 2: return AllowsMonitoring(kWardel2Key);
    default: return CRegistryKey(HKEY_LOCAL_MACHINE, kWardelKey).IsOpen();
    }
}

BOOL CCheckBid::IsWardel4Monitoring() const {
    CTraceLog log(L"CCheckBid::IsWardel4Monitoring");
    CWardelControl control;
    if (control.Load(m_strDriverName, m_strPrinterName)) {
        int nState = 0;
        control.Check(&nState);
        log.Print(L"agent state : %d\n", nState);
        return nState == 1 || nState == 2;
    }
    return AllowsMonitoring(kWardel4Key);
}
