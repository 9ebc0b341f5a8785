/*
 * Opens a local-machine key either through the driver's registry library or directly through
 * Windows. The choice is made once in the constructor and kept in m_bRedirected, which then steers
 * reading and closing.
 */
#include "CHklmRegistryKey.h"

#include "CDriverRegistryDll.h"
#include "DriverRegistrySwitch.h"
#include "SupportHost.h"

namespace {

LONG RedirectedQuery(HKEY hKey, LPCWSTR lpszValueName, LPBYTE lpData, LPDWORD lpcbData) {
    return DriverRegQueryValue(hKey, lpszValueName, lpData, lpcbData);
}

}  // namespace

CHklmRegistryKey::CHklmRegistryKey(HKEY, LPCWSTR lpszSubKey, BOOL, REGSAM samAccess) {
    // The tray program gets read access whatever it asks for; elsewhere only a request of 0
    // becomes KEY_READ.
    if (samAccess == 0 || IsTrayProgramHost()) samAccess = KEY_READ;
    HKEY hKey = nullptr;
    m_bRedirected = IsDriverRegistryEnabled();
    LONG status = m_bRedirected ? DriverRegOpenKey(lpszSubKey, samAccess, &hKey)
                                            : RegOpenKeyExW(HKEY_LOCAL_MACHINE, lpszSubKey, 0, samAccess, &hKey);
    m_bOpen = status == ERROR_SUCCESS;
    m_hKey = m_bOpen ? hKey : nullptr;
    m_samAccess = samAccess;
}

CHklmRegistryKey::~CHklmRegistryKey() { Close(); }

void CHklmRegistryKey::Close() {
    if (m_hKey) {
        // A key must be closed by the side that opened it, so this goes by the stored choice and
        // does not ask the switch again.
        if (m_bRedirected) DriverRegCloseKey(m_hKey);
        else RegCloseKey(m_hKey);
    }
    Forget();
}

CWStr CHklmRegistryKey::QueryString(LPCWSTR lpszValueName, LPCWSTR lpszDefault, DWORD cbHint) const {
    if (!m_bRedirected) return CRegistryKey::QueryString(lpszValueName, lpszDefault, cbHint);
    return QueryStringWith(RedirectedQuery, lpszValueName, lpszDefault, cbHint);
}

DWORD CHklmRegistryKey::QueryDWORD(LPCWSTR lpszValueName) const {
    if (!m_bRedirected) return CRegistryKey::QueryDWORD(lpszValueName, 0);
    DWORD value = 0;
    // A redirected value that cannot be read gives 0, the same as a stored 0.
    return QueryDWORDWith(RedirectedQuery, lpszValueName, &value) ? value : 0;
}
