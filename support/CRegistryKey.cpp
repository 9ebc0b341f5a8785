/*
 * Opens or creates one registry key and reads, writes, enumerates and deletes through it. The
 * handle, the open flag and the access mask are set together, and later operations test the flag
 * before they use the handle. QueryString and QueryDWORD pass SystemQuery to the shared reading
 * routines, which handle sizes and limits for whichever query function they are given. Failures
 * come back as a default, FALSE, zero, an empty string or null, without an error code.
 */
#include "CRegistryKey.h"

#include <new>
#include <vector>

#include "SupportHost.h"

namespace {

// The size hint of the tray program's string reads.
constexpr DWORD kTrayStringHint = 260;
// Values are read whole into memory: anything larger is refused.
constexpr DWORD kMaxValueBytes = 1u << 20;

// Drops the reserved and type arguments to fit QueryFunction, so the readers never learn the
// stored type.
LONG SystemQuery(HKEY hKey, LPCWSTR lpszValueName, LPBYTE lpData, LPDWORD lpcbData) {
    return RegQueryValueExW(hKey, lpszValueName, nullptr, nullptr, lpData, lpcbData);
}

}  // namespace

CRegistryKey::CRegistryKey(HKEY hRoot, LPCWSTR lpszSubKey, BOOL bCreate, REGSAM samAccess) {
    if (samAccess == 0) samAccess = bCreate ? KEY_ALL_ACCESS : KEY_READ;
    if (bCreate) {
        // The result is ignored because it is also FALSE for a key that already existed; m_bOpen
        // tells whether the open worked.
        Create(hRoot, lpszSubKey, samAccess);
    } else {
        m_bOpen = RegOpenKeyExW(hRoot, lpszSubKey, 0, samAccess, &m_hKey) == ERROR_SUCCESS;
        if (!m_bOpen) m_hKey = nullptr;
    }
    m_samAccess = samAccess;
}

CRegistryKey::~CRegistryKey() {
    if (m_hKey) RegCloseKey(m_hKey);
    Forget();
}

BOOL CRegistryKey::Create(HKEY hRoot, LPCWSTR lpszSubKey, REGSAM samAccess) {
    DWORD disposition = 0;
    m_samAccess = samAccess;
    m_bOpen = RegCreateKeyExW(hRoot, lpszSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, samAccess, nullptr, &m_hKey,
                              &disposition) == ERROR_SUCCESS;
    if (!m_bOpen) m_hKey = nullptr;
    // FALSE covers both a failure and an existing key that was opened; IsOpen tells them apart.
    return m_bOpen && disposition == REG_CREATED_NEW_KEY;
}

BOOL CRegistryKey::OpenHklm32(LPCWSTR lpszSubKey) {
    // Any key already held is closed first, so one object can be pointed at several keys in turn.
    if (m_hKey) RegCloseKey(m_hKey);
    Forget();
    m_samAccess = KEY_READ | KEY_WOW64_32KEY;
    m_bOpen = RegOpenKeyExW(HKEY_LOCAL_MACHINE, lpszSubKey, 0, m_samAccess, &m_hKey) == ERROR_SUCCESS;
    if (!m_bOpen) m_hKey = nullptr;
    return m_bOpen;
}

CWStr CRegistryKey::EnumKey(DWORD dwIndex) const {
    if (!m_bOpen) return CWStr();
    WCHAR name[256] = {};
    WCHAR className[256] = {};
    DWORD cchName = 256, cchClass = 256;
    FILETIME written;
    // Key names have at most 255 characters, so 256 with the terminator is enough. An index past
    // the last subkey fails here and gives the empty string that ends DeleteKey's loop.
    if (RegEnumKeyExW(m_hKey, dwIndex, name, &cchName, nullptr, className, &cchClass, &written) != ERROR_SUCCESS) {
        return CWStr();
    }
    return CWStr(name);
}

// An empty result can mean a closed key, an index past the end, a name over 255 characters or the
// unnamed default value.
CWStr CRegistryKey::EnumValue(DWORD dwIndex) const {
    if (!m_bOpen) return CWStr();
    WCHAR name[256] = {};
    DWORD cchName = 256;
    if (RegEnumValueW(m_hKey, dwIndex, name, &cchName, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
        return CWStr();
    }
    return CWStr(name);
}

// Works depth first, because RegDeleteKeyW refuses a key that still has subkeys. A failure part
// way leaves the children already deleted gone.
BOOL CRegistryKey::DeleteKey(LPCWSTR lpszSubKey) {
    // An empty name would open this key itself, and the loop below would then delete its children.
    if (!m_bOpen || !lpszSubKey || !*lpszSubKey) return FALSE;
    {
        // The inner scope closes this handle before the key is deleted. Passing m_samAccess on
        // keeps the same rights and registry view at each depth.
        CRegistryKey subKey(m_hKey, lpszSubKey, FALSE, m_samAccess);
        if (!subKey.IsOpen()) return FALSE;
        // Index 0 is read each time because the remaining subkeys move down after a deletion: with
        // A, B and C, going on to index 1 after deleting A would skip B.
        for (CWStr child = subKey.EnumKey(0); child.GetLength() > 0; child = subKey.EnumKey(0)) {
            if (!subKey.DeleteKey(child)) return FALSE;
        }
    }
    return RegDeleteKeyW(m_hKey, lpszSubKey) == ERROR_SUCCESS;
}

CWStr CRegistryKey::QueryStringWith(QueryFunction query, LPCWSTR lpszValueName, LPCWSTR lpszDefault,
                                    DWORD cbHint) const {
    CWStr result(lpszDefault);
    if (!m_bOpen) return result;
    // This replaces even a hint of 0, so in the tray program the size is never asked and a value
    // over 260 bytes gives the default.
    if (IsTrayProgramHost()) cbHint = kTrayStringHint;
    if (cbHint == 0) {
        if (query(m_hKey, lpszValueName, nullptr, &cbHint) != ERROR_SUCCESS || cbHint == 0) return result;
    }
    if (cbHint > kMaxValueBytes) return result;
    // Two extra zero bytes end the text even when the stored data carries no NUL.
    std::vector<BYTE> buffer(static_cast<size_t>(cbHint) + 2 + sizeof(WCHAR), 0);
    // The query is told the hint, not the buffer size: for 260 the buffer has 264 bytes and the
    // last 4 stay zero.
    DWORD cbData = cbHint;
    if (query(m_hKey, lpszValueName, buffer.data(), &cbData) == ERROR_SUCCESS) {
        result = reinterpret_cast<LPCWSTR>(buffer.data());
    }
    return result;
}

BOOL CRegistryKey::QueryDWORDWith(QueryFunction query, LPCWSTR lpszValueName, DWORD* pdwValue) const {
    if (!m_bOpen) return FALSE;
    DWORD value = 0;
    DWORD cbData = sizeof value;
    LONG status = query(m_hKey, lpszValueName, reinterpret_cast<LPBYTE>(&value), &cbData);
    // A longer value is read whole, since the first query delivers only its size. With 8 stored
    // bytes, cbData becomes 8, the second query fills 8 and the first 4 are copied.
    if (status == ERROR_MORE_DATA && cbData > sizeof value && cbData <= kMaxValueBytes) {
        std::vector<BYTE> whole(cbData, 0);
        status = query(m_hKey, lpszValueName, whole.data(), &cbData);
        if (status == ERROR_SUCCESS && cbData >= sizeof value) CopyMemory(&value, whole.data(), sizeof value);
    }
    // The caller's variable is left untouched on failure.
    if (status != ERROR_SUCCESS) return FALSE;
    *pdwValue = value;
    return TRUE;
}

CWStr CRegistryKey::QueryString(LPCWSTR lpszValueName, LPCWSTR lpszDefault, DWORD cbHint) const {
    return QueryStringWith(SystemQuery, lpszValueName, lpszDefault, cbHint);
}

BOOL CRegistryKey::SetString(LPCWSTR lpszValueName, LPCWSTR lpszText) {
    if (!m_bOpen) return FALSE;
    if (!lpszText) lpszText = L"";
    // The size is in bytes and includes the terminator: "abc" gives (3 + 1) * 2 = 8.
    DWORD cbData = static_cast<DWORD>((lstrlenW(lpszText) + 1) * sizeof(WCHAR));
    return RegSetValueExW(m_hKey, lpszValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpszText), cbData) ==
           ERROR_SUCCESS;
}

DWORD CRegistryKey::QueryDWORD(LPCWSTR lpszValueName, DWORD dwDefault) const {
    DWORD value = 0;
    return QueryDWORDWith(SystemQuery, lpszValueName, &value) ? value : dwDefault;
}

BOOL CRegistryKey::SetDWORD(LPCWSTR lpszValueName, DWORD dwValue) {
    if (!m_bOpen) return FALSE;
    return RegSetValueExW(m_hKey, lpszValueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue),
                          sizeof dwValue) == ERROR_SUCCESS;
}

DWORD CRegistryKey::QueryStatusSize() const {
    DWORD cbData = 0;
    if (!m_bOpen || RegQueryValueExW(m_hKey, L"Status", nullptr, nullptr, nullptr, &cbData) != ERROR_SUCCESS) {
        return 0;
    }
    return cbData;
}

std::unique_ptr<BYTE[]> CRegistryKey::QueryStatus() const {
    DWORD cbData = QueryStatusSize();
    if (cbData == 0 || cbData > kMaxValueBytes) return nullptr;
    std::unique_ptr<BYTE[]> data(new (std::nothrow) BYTE[cbData]);
    if (!data) return nullptr;
    DWORD cbRead = cbData;
    // The value may change between the two queries. Growth fails the call and shrinkage fails the
    // comparison, so a returned block has exactly the size measured above.
    if (RegQueryValueExW(m_hKey, L"Status", nullptr, nullptr, data.get(), &cbRead) != ERROR_SUCCESS ||
        cbRead != cbData) {
        return nullptr;
    }
    return data;
}
