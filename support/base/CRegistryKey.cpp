/*
 * Wraps one registry key handle. Whichever call opens the key sets m_hKey and m_bOpen together,
 * the reads and writes test m_bOpen first, and Close clears both. QueryString, QueryDWORD and
 * Close go through the function table in m_pAccess, so they also serve a handle from another
 * library, while enumeration, writes and the typed Get reads call the system registry directly.
 * Text reads meet in ReadText, and a size reported by the registry is checked against
 * kMaxRegistryValueBytes before a buffer is allocated.
 */
#include "CRegistryKey.h"

#include <algorithm>
#include <functional>
#include <new>
#include <vector>

#include "SupportHost.h"

namespace {

// The size hint of the tray program's string reads.
constexpr DWORD kTrayStringHint = 260;

LONG SystemQuery(HKEY hKey, LPCWSTR lpszValueName, LPBYTE lpData, LPDWORD lpcbData) {
    return RegQueryValueExW(hKey, lpszValueName, nullptr, nullptr, lpData, lpcbData);
}

void SystemClose(HKEY hKey) { RegCloseKey(hKey); }

// The one read of a text value of cbValue bytes: read is asked for at most cbValue bytes and may
// write a terminator after them (odd sizes included), so the buffer holds the value rounded up
// to whole characters plus one. The text ends at the first terminator inside what was read; a
// last half character keeps its one byte. nullopt when the value is too large or the read fails.
std::optional<CWStr> ReadText(DWORD cbValue, const std::function<LONG(LPBYTE, LPDWORD)>& read) {
    if (cbValue > kMaxRegistryValueBytes) return std::nullopt;
    // Traced for cbValue = 5: (5 + 1) / 2 = 3 characters, so the buffer has 4 characters or 8
    // bytes; a full read then puts a zero at byte 5 and the terminator in element 3.
    const size_t cchValue = (static_cast<size_t>(cbValue) + 1) / sizeof(WCHAR);
    std::vector<WCHAR> buffer(cchValue + 1, L'\0');
    LPBYTE pBytes = reinterpret_cast<LPBYTE>(buffer.data());
    DWORD cbRead = cbValue;
    if (read(pBytes, &cbRead) != ERROR_SUCCESS) return std::nullopt;
    // Whatever size the reader reports, the cap keeps the two terminator writes below inside the
    // buffer.
    cbRead = std::min(cbRead, cbValue);
    if (cbRead % sizeof(WCHAR) != 0) pBytes[cbRead] = 0;
    buffer[(cbRead + 1) / sizeof(WCHAR)] = L'\0';
    return CWStr(buffer.data());
}

constexpr CRegistryAccess kSystemAccess{SystemQuery, SystemClose};

}  // namespace

const CRegistryAccess& CRegistryKey::SystemAccess() { return kSystemAccess; }

// Takes over a handle opened elsewhere, which Close gives back through access. Only the address of
// access is kept, so that table must outlive this object.
CRegistryKey::CRegistryKey(HKEY hOpenKey, REGSAM samAccess, const CRegistryAccess& access)
    : m_hKey(hOpenKey), m_bOpen(hOpenKey != nullptr), m_samAccess(samAccess), m_pAccess(&access) {}

CRegistryKey::CRegistryKey(HKEY hRoot, LPCWSTR lpszSubKey, BOOL bCreate, REGSAM samAccess) {
    if (samAccess == 0) samAccess = bCreate ? KEY_ALL_ACCESS : KEY_READ;
    m_samAccess = samAccess;
    // An empty path (a printer whose key path could not be made) would open the root itself, and
    // writes meant for the printer's key would land in the root of the hive.
    if (!lpszSubKey || !*lpszSubKey) return;
    if (bCreate) {
        Create(hRoot, lpszSubKey, samAccess);
    } else {
        m_bOpen = RegOpenKeyExW(hRoot, lpszSubKey, 0, samAccess, &m_hKey) == ERROR_SUCCESS;
        // Close tests the handle, not the flag, so a failed open must leave it null.
        if (!m_bOpen) m_hKey = nullptr;
    }
    m_samAccess = samAccess;
}

void CRegistryKey::Close() {
    // The handle goes back through the access it is read with; clearing it afterwards makes a
    // second Close, such as the destructor's, do nothing.
    if (m_hKey) m_pAccess->pfnClose(m_hKey);
    m_hKey = nullptr;
    m_bOpen = FALSE;
}

BOOL CRegistryKey::Create(HKEY hRoot, LPCWSTR lpszSubKey, REGSAM samAccess) {
    DWORD disposition = 0;
    m_samAccess = samAccess;
    if (!lpszSubKey || !*lpszSubKey) return FALSE;
    m_bOpen = RegCreateKeyExW(hRoot, lpszSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, samAccess, nullptr, &m_hKey,
                              &disposition) == ERROR_SUCCESS;
    if (!m_bOpen) m_hKey = nullptr;
    // A key that already existed also gives FALSE although it is now open; IsOpen tells that case
    // from a failure.
    return m_bOpen && disposition == REG_CREATED_NEW_KEY;
}

BOOL CRegistryKey::OpenHklm32(LPCWSTR lpszSubKey) {
    // Must run before m_pAccess changes: a handle that belongs to another access table has to be
    // closed by that table's function.
    Close();
    m_pAccess = &kSystemAccess;
    m_samAccess = KEY_READ | KEY_WOW64_32KEY;
    m_bOpen = RegOpenKeyExW(HKEY_LOCAL_MACHINE, lpszSubKey, 0, m_samAccess, &m_hKey) == ERROR_SUCCESS;
    if (!m_bOpen) m_hKey = nullptr;
    return m_bOpen;
}

// Returns an empty string past the last subkey, which DeleteKey takes as its stop sign. Key names
// have at most 255 characters, so each fits with its terminator.
CWStr CRegistryKey::EnumKey(DWORD dwIndex) const {
    if (!m_bOpen) return CWStr();
    WCHAR name[256] = {};
    WCHAR className[256] = {};
    DWORD cchName = 256, cchClass = 256;
    FILETIME written;
    if (RegEnumKeyExW(m_hKey, dwIndex, name, &cchName, nullptr, className, &cchClass, &written) != ERROR_SUCCESS) {
        return CWStr();
    }
    return CWStr(name);
}

// An empty result does not prove the end of the list: the unnamed default value gives one too, as
// does a name of over 255 characters.
CWStr CRegistryKey::EnumValue(DWORD dwIndex) const {
    if (!m_bOpen) return CWStr();
    WCHAR name[256] = {};
    DWORD cchName = 256;
    if (RegEnumValueW(m_hKey, dwIndex, name, &cchName, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
        return CWStr();
    }
    return CWStr(name);
}

BOOL CRegistryKey::DeleteKey(LPCWSTR lpszSubKey) {
    if (!m_bOpen || !lpszSubKey || !*lpszSubKey) return FALSE;
    {
        // RegDeleteKeyW refuses a key that still has subkeys, so these go first, opened with this
        // key's own rights. The inner scope closes the subkey before it is deleted itself.
        CRegistryKey subKey(m_hKey, lpszSubKey, FALSE, m_samAccess);
        if (!subKey.IsOpen()) return FALSE;
        // Index 0 is asked again after each deletion because the remaining subkeys move up. A
        // child that cannot be deleted must end the loop, or the same name would come back
        // forever.
        for (CWStr child = subKey.EnumKey(0); child.GetLength() > 0; child = subKey.EnumKey(0)) {
            if (!subKey.DeleteKey(child)) return FALSE;
        }
    }
    return RegDeleteKeyW(m_hKey, lpszSubKey) == ERROR_SUCCESS;
}

CWStr CRegistryKey::QueryString(LPCWSTR lpszValueName, LPCWSTR lpszDefault, DWORD cbHint) const {
    if (!m_bOpen) return CWStr(lpszDefault);
    const auto query = m_pAccess->pfnQuery;
    // In the tray program this replaces the caller's hint and skips the size query. The hint
    // counts bytes, so 260 allows 130 characters including the terminator.
    if (IsTrayProgramHost()) cbHint = kTrayStringHint;
    if (cbHint == 0) {
        if (query(m_hKey, lpszValueName, nullptr, &cbHint) != ERROR_SUCCESS || cbHint == 0) return CWStr(lpszDefault);
    }
    // A value larger than the hint fails the read and gives the default.
    const HKEY hKey = m_hKey;
    return ReadText(cbHint,
                    [&](LPBYTE lpData, LPDWORD lpcbData) { return query(hKey, lpszValueName, lpData, lpcbData); })
        .value_or(CWStr(lpszDefault));
}

DWORD CRegistryKey::QueryDWORD(LPCWSTR lpszValueName, DWORD dwDefault) const {
    if (!m_bOpen) return dwDefault;
    const auto query = m_pAccess->pfnQuery;
    DWORD value = 0;
    DWORD cbData = sizeof value;
    LONG status = query(m_hKey, lpszValueName, reinterpret_cast<LPBYTE>(&value), &cbData);
    // A value longer than 4 bytes fails the first read and reports its size, so it is read whole.
    // A shorter one succeeds at once and leaves the upper bytes zero: bytes 34 12 give 0x1234.
    if (status == ERROR_MORE_DATA && cbData > sizeof value && cbData <= kMaxRegistryValueBytes) {
        std::vector<BYTE> whole(cbData, 0);
        status = query(m_hKey, lpszValueName, whole.data(), &cbData);
        if (status == ERROR_SUCCESS && cbData >= sizeof value) CopyMemory(&value, whole.data(), sizeof value);
    }
    return status == ERROR_SUCCESS ? value : dwDefault;
}

BOOL CRegistryKey::SetString(LPCWSTR lpszValueName, LPCWSTR lpszText) {
    if (!m_bOpen) return FALSE;
    if (!lpszText) lpszText = L"";
    // The stored size includes the terminator: "abc" takes (3 + 1) * 2 = 8 bytes, and a null text
    // is stored as an empty string of 2 bytes.
    DWORD cbData = static_cast<DWORD>((lstrlenW(lpszText) + 1) * sizeof(WCHAR));
    return RegSetValueExW(m_hKey, lpszValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpszText), cbData) ==
           ERROR_SUCCESS;
}

BOOL CRegistryKey::SetDWORD(LPCWSTR lpszValueName, DWORD dwValue) {
    if (!m_bOpen) return FALSE;
    return RegSetValueExW(m_hKey, lpszValueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue),
                          sizeof dwValue) == ERROR_SUCCESS;
}

BOOL CRegistryKey::UpdateDWORD(LPCWSTR lpszValueName, DWORD dwValue) {
    if (GetDWORD(lpszValueName) == dwValue) return TRUE;
    return SetDWORD(lpszValueName, dwValue);
}

BOOL CRegistryKey::SetBinary(LPCWSTR lpszValueName, const BYTE* pData, DWORD cbData) {
    if (!m_bOpen) return FALSE;
    return RegSetValueExW(m_hKey, lpszValueName, 0, REG_BINARY, pData, pData ? cbData : 0) == ERROR_SUCCESS;
}

std::optional<DWORD> CRegistryKey::GetDWORD(LPCWSTR lpszValueName) const {
    DWORD value = 0, cbValue = sizeof value;
    if (!m_bOpen ||
        RegGetValueW(m_hKey, nullptr, lpszValueName, RRF_RT_REG_DWORD, nullptr, &value, &cbValue) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value;
}

std::optional<CWStr> CRegistryKey::GetString(LPCWSTR lpszValueName, DWORD dwTypes) const {
    dwTypes |= RRF_NOEXPAND;
    DWORD cbData = 0;
    if (!m_bOpen || RegGetValueW(m_hKey, nullptr, lpszValueName, dwTypes, nullptr, nullptr, &cbData) != ERROR_SUCCESS ||
        cbData > kMaxRegistryValueBytes) {
        return std::nullopt;
    }
    const HKEY hKey = m_hKey;
    return ReadText(cbData, [&](LPBYTE lpData, LPDWORD lpcbData) {
        return RegGetValueW(hKey, nullptr, lpszValueName, dwTypes, nullptr, lpData, lpcbData);
    });
}

std::optional<std::vector<BYTE>> CRegistryKey::GetBinary(LPCWSTR lpszValueName) const {
    if (!m_bOpen) return std::nullopt;
    // Another writer may change the value's size between the calls: a read that finds it
    // grown is repeated with the size it reports, and the copy keeps the size of the read
    // that filled it.
    std::vector<BYTE> data;
    for (;;) {
        // While the vector is empty the call only asks the size. A 10-byte value reports 10, the
        // vector grows, and the second pass fills it; a value of 0 bytes returns an empty vector,
        // not nullopt.
        DWORD cbData = static_cast<DWORD>(data.size());
        const LONG status = RegGetValueW(m_hKey, nullptr, lpszValueName, RRF_RT_REG_BINARY, nullptr,
                                         data.empty() ? nullptr : data.data(), &cbData);
        if (cbData > kMaxRegistryValueBytes) return std::nullopt;
        if (status == ERROR_MORE_DATA || (status == ERROR_SUCCESS && data.empty() && cbData != 0)) {
            data.resize(cbData);
            continue;
        }
        if (status != ERROR_SUCCESS) return std::nullopt;
        data.resize(cbData);
        return data;
    }
}

BOOL CRegistryKey::HasValue(LPCWSTR lpszValueName) const {
    return m_bOpen && RegQueryValueExW(m_hKey, lpszValueName, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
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
    if (cbData == 0 || cbData > kMaxRegistryValueBytes) return nullptr;
    std::unique_ptr<BYTE[]> data(new (std::nothrow) BYTE[cbData]);
    if (!data) return nullptr;
    DWORD cbRead = cbData;
    // The returned pointer carries no length, so a read whose size differs from the one asked for
    // is dropped; a value that grew fails with ERROR_MORE_DATA.
    if (RegQueryValueExW(m_hKey, L"Status", nullptr, nullptr, data.get(), &cbRead) != ERROR_SUCCESS ||
        cbRead != cbData) {
        return nullptr;
    }
    return data;
}
