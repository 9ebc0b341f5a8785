// A local-machine key for reading. While the module-wide redirection is on (see
// DriverRegistrySwitch.h), it is opened, read and closed through the driver's registry
// library instead of the system registry. A key remembers which way it was opened and is
// read and closed the same way, even when the redirection is switched while it is held.
#pragma once
#include <windows.h>

#include "CRegistryKey.h"

class CHklmRegistryKey {
public:
    // The root and create arguments are ignored (the root is always HKEY_LOCAL_MACHINE);
    // access 0 means KEY_READ. The tray program always opens with KEY_READ.
    CHklmRegistryKey(HKEY hRoot, LPCWSTR lpszSubKey, BOOL bCreate = FALSE, REGSAM samAccess = 0);
    explicit CHklmRegistryKey(LPCWSTR lpszSubKey) : CHklmRegistryKey(HKEY_LOCAL_MACHINE, lpszSubKey) {}

    BOOL IsOpen() const { return m_key.IsOpen(); }
    HKEY GetHandle() const { return m_key.GetHandle(); }
    REGSAM GetAccess() const { return m_key.GetAccess(); }
    void Close() { m_key.Close(); }
    CWStr QueryString(LPCWSTR lpszValueName, LPCWSTR lpszDefault = L"", DWORD cbHint = 0) const {
        return m_key.QueryString(lpszValueName, lpszDefault, cbHint);
    }
    // The first 4 bytes of the value; 0 when the key is not open or the value cannot be read.
    DWORD QueryDWORD(LPCWSTR lpszValueName) const { return m_key.QueryDWORD(lpszValueName, 0); }

private:
    CRegistryKey m_key;
};
