/*
 * Opens a local-machine key for reading through either the system registry or the driver's
 * registry library. OpenLocalMachineKey chooses by the switch's state at construction and gives
 * CRegistryKey the matching query and close functions, so a handle goes back to the side that
 * issued it.
 */
#include "CHklmRegistryKey.h"

#include "CDriverRegistryDll.h"
#include "DriverRegistrySwitch.h"
#include "SupportHost.h"

namespace {

LONG RedirectedQuery(HKEY hKey, LPCWSTR lpszValueName, LPBYTE lpData, LPDWORD lpcbData) {
    return DriverRegQueryValue(hKey, lpszValueName, lpData, lpcbData);
}

void RedirectedClose(HKEY hKey) { DriverRegCloseKey(hKey); }

constexpr CRegistryAccess kRedirectedAccess{RedirectedQuery, RedirectedClose};

// Opens the key the way the redirection says; the key object then reads and closes it that way.
CRegistryKey OpenLocalMachineKey(LPCWSTR lpszSubKey, REGSAM samAccess) {
    if (samAccess == 0 || IsTrayProgramHost()) samAccess = KEY_READ;
    HKEY hKey = nullptr;
    if (IsDriverRegistryEnabled()) {
        // A failed open is not reported here: the key object gets a null handle, whatever the call
        // left in hKey.
        if (DriverRegOpenKey(lpszSubKey, samAccess, &hKey) != ERROR_SUCCESS) hKey = nullptr;
        return CRegistryKey(hKey, samAccess, kRedirectedAccess);
    }
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, lpszSubKey, 0, samAccess, &hKey) != ERROR_SUCCESS) hKey = nullptr;
    return CRegistryKey(hKey, samAccess, CRegistryKey::SystemAccess());
}

}  // namespace

CHklmRegistryKey::CHklmRegistryKey(HKEY, LPCWSTR lpszSubKey, BOOL, REGSAM samAccess)
    : m_key(OpenLocalMachineKey(lpszSubKey, samAccess)) {}
