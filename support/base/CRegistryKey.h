// One open registry key for the length of a scope: opened or created by the constructor,
// closed by the destructor; reads and writes string and double-word values, enumerates and
// deletes subkeys. Reads give their default on any failure.
#pragma once
#include <windows.h>

#include <memory>
#include <optional>
#include <vector>

#include "CWStr.h"

// Values are read whole into memory: a value larger than this is refused by every read. What
// the system stores for another reader to take back (a printer's status reply) keeps to it.
inline constexpr DWORD kMaxRegistryValueBytes = 1u << 20;

// How an open key is read and closed: through the system registry, or through a library that
// stands in for it (the driver's registry library).
struct CRegistryAccess {
    // RegQueryValueExW without reserved and type arguments.
    LONG (*pfnQuery)(HKEY hKey, LPCWSTR lpszValueName, LPBYTE lpData, LPDWORD lpcbData);
    void (*pfnClose)(HKEY hKey);
};

class CRegistryKey {
public:
    // access 0 means KEY_ALL_ACCESS when creating, else KEY_READ. An empty path opens nothing
    // (never the root itself).
    CRegistryKey(HKEY hRoot, LPCWSTR lpszSubKey, BOOL bCreate = FALSE, REGSAM samAccess = 0);
    // A key opened elsewhere (null: not open), read and closed through the given access.
    CRegistryKey(HKEY hOpenKey, REGSAM samAccess, const CRegistryAccess& access);
    // An empty key object (for CRegistryKey::OpenHklm32).
    CRegistryKey() = default;
    ~CRegistryKey() { Close(); }
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    // RegCreateKeyExW; TRUE only when a new key was created.
    BOOL Create(HKEY hRoot, LPCWSTR lpszSubKey, REGSAM samAccess);
    // The 32-bit view of HKEY_LOCAL_MACHINE, read access; returns the open flag.
    BOOL OpenHklm32(LPCWSTR lpszSubKey);

    void Close();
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
    // Writes the DWORD only when the key does not hold that value already (a value of another
    // type, or none, is written): readers that watch the key see no write that changes nothing.
    BOOL UpdateDWORD(LPCWSTR lpszValueName, DWORD dwValue);
    BOOL SetBinary(LPCWSTR lpszValueName, const BYTE* pData, DWORD cbData);

    // Typed reads of the system registry (RegGetValueW with the RRF_RT_* type flags given; texts
    // are not expanded): nullopt when the key is not open, the value is absent or of another type.
    std::optional<DWORD> GetDWORD(LPCWSTR lpszValueName) const;
    std::optional<CWStr> GetString(LPCWSTR lpszValueName, DWORD dwTypes = RRF_RT_REG_SZ) const;
    std::optional<std::vector<BYTE>> GetBinary(LPCWSTR lpszValueName) const;
    // TRUE when the key holds the value, of whatever type.
    BOOL HasValue(LPCWSTR lpszValueName) const;

    // Byte size of the value "Status" (0 when absent).
    DWORD QueryStatusSize() const;
    // Copy of the value "Status" (QueryStatusSize bytes); null when the key is not open or the
    // value is absent or empty.
    std::unique_ptr<BYTE[]> QueryStatus() const;

    // The system registry's access.
    static const CRegistryAccess& SystemAccess();

private:
    HKEY m_hKey = nullptr;
    BOOL m_bOpen = FALSE;
    REGSAM m_samAccess = 0;
    const CRegistryAccess* m_pAccess = &SystemAccess();
};
