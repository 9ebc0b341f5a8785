/*
 * Answers small questions about a printer or the user from the registry, the model profile, the
 * spooler and the driver definitions. The functions keep no state of their own, but
 * GetEnableStatUrl and CheckIniFlagIC_JP read pBaseInfo without a null check, so it must be set up
 * before they run. IsMyTargetPrinter gets the driver name through QueryPrinterDriverName and then
 * compares paths.
 */
#include "PrinterFunctions.h"

#include <cwchar>
#include <optional>

#include "CRegistryKey.h"
#include "CTraceLog.h"
#include "DriverPaths.h"
#include "BaseInfoState.h"
#include "MonitorTargetKey.h"
#include "StartupRunValue.h"
#include "TempCommandFile.h"
#include "OrdinalText.h"

namespace {

// The number of a text value; nullopt when the value is absent or empty.
std::optional<int> ReadNationValue(LPCWSTR lpszKey, LPCWSTR lpszValue) {
    CRegistryKey key(HKEY_CURRENT_USER, lpszKey, FALSE, KEY_READ);
    CWStr text = key.QueryString(lpszValue, L"", 0);
    if (text.IsEmpty()) return std::nullopt;
    // Text that does not start with a number gives 0, not nullopt, so a Debug_Nation of "abc"
    // still overrides the user's own setting.
    return _wtoi(text);
}

}  // namespace

void DelOldIconRegFile(LPCWSTR lpszEntryName) {
    CTraceLog log(L"DelOldIconRegFile()");
    // Only a logon entry of the system's own form names a command file that may go.
    StartupRunValue value;
    if (!value.Parse(ReadStartupRunValue(lpszEntryName).c_str())) return;
    log.Print(L"old command file: %s\n", value.commandFile.c_str());
    DeleteTempCommandFile(value.commandFile.c_str());
}

int GetNation() {
    // A stored debug value counts whatever its number, also -1.
    if (auto debug = ReadNationValue(L"Software\\Zorva\\KLV3\\Debug", L"Debug_Nation")) return *debug;
    return ReadNationValue(L"Control Panel\\International\\Geo", L"Nation").value_or(-1);
}

BOOL GetEnableStatUrl(CWStr& szUrl) {
    // Only exactly 1 switches the URL on; a missing entry reads as 0 and a 2 counts as off.
    if (GetPrivateProfileIntW(pBaseInfo->ModelID, L"EnableStatUrl", 0, pBaseInfo->ProfileName) != 1) return FALSE;
    return szUrl.LoadString(31086);
}

int CheckIniFlagIC_JP(LPCWSTR lpszModelID, int* piEnvCheck) {
    CTraceLog log(L"CheckIniFlagIC_JP()");
    CWStr keyPath;
    keyPath.Format(L"%s\\IC_JP", static_cast<LPCWSTR>(pBaseInfo->CurrentUserKey));
    if (keyPath.IsEmpty() || keyPath.GetLength() >= MAX_PATH) return -1;
    {
        CRegistryKey existing(HKEY_CURRENT_USER, keyPath, FALSE, KEY_READ);
        if (existing.IsOpen()) {
            // An existing key is only read, and a missing EnvCheck counts as 1.
            if (piEnvCheck) *piEnvCheck = static_cast<int>(existing.QueryDWORD(L"EnvCheck", 1));
            return 1;
        }
    }
    CWStr machinePath;
    machinePath.Format(L"software\\Zorva\\%s IC_JP", lpszModelID ? lpszModelID : L"");
    CRegistryKey machine(HKEY_LOCAL_MACHINE, machinePath, FALSE, KEY_READ);
    // Leaving before the user's key is created lets a later call try again; *piEnvCheck stays
    // untouched on every -1.
    if (!machine.IsOpen()) return -1;
    const DWORD dwInitialize = machine.QueryDWORD(L"Initialize", 0);
    const DWORD dwDisable = machine.QueryDWORD(L"Disable", 0);

    CRegistryKey key(HKEY_CURRENT_USER, keyPath, TRUE, KEY_ALL_ACCESS);
    if (!key.IsOpen()) return -1;
    key.SetDWORD(L"Initialize", dwInitialize);
    key.SetDWORD(L"Disable", dwDisable);
    key.SetDWORD(L"EnvCheck", 1);
    if (piEnvCheck) *piEnvCheck = 1;
    if (key.QueryDWORD(L"Initialize", 0) != 0) {
        // Index 0 is read each time because a deletion moves the rest down: with A and B, B
        // becomes 0 once A is gone. A failed deletion must end the loop, or the same subkey would
        // come back forever.
        for (CWStr subkey = key.EnumKey(0); !subkey.IsEmpty(); subkey = key.EnumKey(0)) {
            if (!key.DeleteKey(subkey)) break;
        }
        key.SetDWORD(L"Initialize", 0);
    }
    return 0;
}

BOOL IsMyTargetPrinter(LPCWSTR lpszPrinterName) {
    WCHAR szDriver[MAX_PATH];
    if (!QueryPrinterDriverName(lpszPrinterName, szDriver) || !szDriver[0]) return FALSE;
    CWStr depExe = GetDriverDefinition(L"DepExe", szDriver, lpszPrinterName);
    if (depExe.IsEmpty()) return FALSE;
    WCHAR szModule[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, szModule, MAX_PATH);
    // A result of MAX_PATH means the path was cut off and cannot be compared.
    if (n == 0 || n >= MAX_PATH) return FALSE;
    return IsSameTextNoCase(depExe, szModule);
}

BOOL QueryPrinterDriverName(LPCWSTR lpszPrinterName, LPWSTR lpszDriverName) {
    if (!lpszDriverName) return FALSE;
    wmemset(lpszDriverName, L'\0', MAX_PATH);
    return GetPrinterDriverName(lpszPrinterName, lpszDriverName);
}

BOOL GetTargetPrinterKey(LPCWSTR lpszPrinterName, LPWSTR lpszSubkey) {
    if (!lpszSubkey) return FALSE;
    CWStr subkey;
    // The length check guards the unbounded copy below: 259 characters plus the terminator just
    // fit the caller's MAX_PATH buffer.
    if (FindTargetSubkey(lpszPrinterName, 0, TRUE, subkey) != 0 || subkey.GetLength() >= MAX_PATH) return FALSE;
    wcscpy(lpszSubkey, subkey);
    return TRUE;
}
