// One open registry key for the length of a scope: opened or created by the constructor,
// closed by the destructor; reads and writes string and double-word values, enumerates and
// deletes subkeys. Reads give their default on any failure.
#pragma once
#include <windows.h>

#include <memory>

#include "CWStr.h"

class CRegistryKey {
public:
    // access 0 means KEY_ALL_ACCESS when creating, else KEY_READ.
    CRegistryKey(HKEY hRoot, LPCWSTR lpszSubKey, BOOL bCreate = FALSE, REGSAM samAccess = 0);
    // An empty key object (for CRegistryKey::OpenHklm32 and the local-machine variant).
    CRegistryKey() = default;
    virtual ~CRegistryKey();
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    // RegCreateKeyExW; TRUE only when a new key was created.
    BOOL Create(HKEY hRoot, LPCWSTR lpszSubKey, REGSAM samAccess);
    // The 32-bit view of HKEY_LOCAL_MACHINE, read access; returns the open flag.
    BOOL OpenHklm32(LPCWSTR lpszSubKey);

    BOOL IsOpen() const { return m_bOpen; }
    HKEY GetHandle() const { return m_hKey; }
    REGSAM GetAccess() const { return m_samAccess; }

    CWStr EnumKey(DWORD dwIndex) const;
    CWStr EnumValue(DWORD dwIndex) const;
    // Deletes the subkey with its whole subtree.
    BOOL DeleteKey(LPCWSTR lpszSubKey);

    // The value as text (type not checked), read with a size hint in bytes (0: ask the size).
    CWStr QueryString(LPCWSTR lpszValueName, LPCWSTR lpszDefault = L"", DWORD cbHint = 0) const;
    BOOL SetString(LPCWSTR lpszValueName, LPCWSTR lpszText);
    // The first 4 bytes of the value (a shorter value is zero-extended); the default on failure.
    DWORD QueryDWORD(LPCWSTR lpszValueName, DWORD dwDefault) const;
    DWORD ReadDWORD(LPCWSTR lpszValueName) const { return QueryDWORD(lpszValueName, 0xFFFFFFFF); }
    BOOL SetDWORD(LPCWSTR lpszValueName, DWORD dwValue);

    // Byte size of the value "Status" (0 when absent).
    DWORD QueryStatusSize() const;
    // Copy of the value "Status" (QueryStatusSize bytes); null when the key is not open or the
    // value is absent or empty.
    std::unique_ptr<BYTE[]> QueryStatus() const;

protected:
    // The reading steps shared by both key classes, through a query function of the shape of
    // RegQueryValueExW without reserved and type arguments.
    using QueryFunction = LONG (*)(HKEY, LPCWSTR, LPBYTE, LPDWORD);
    CWStr QueryStringWith(QueryFunction query, LPCWSTR lpszValueName, LPCWSTR lpszDefault, DWORD cbHint) const;
    BOOL QueryDWORDWith(QueryFunction query, LPCWSTR lpszValueName, DWORD* pdwValue) const;
    void Forget() {
        m_hKey = nullptr;
        m_bOpen = FALSE;
    }

    HKEY m_hKey = nullptr;
    BOOL m_bOpen = FALSE;
    REGSAM m_samAccess = 0;
};
