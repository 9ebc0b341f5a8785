/*
 * Reads a driver's ink-order settings from the registry and parses its border text. The
 * constructor tries the native key first and the redirected one only when that does not open, and
 * it keeps a pointer only to a key that is open. The read methods therefore just test the two
 * pointers and fall back to an empty text or the default.
 */
#include "IoUrlKey.h"

#include <cwchar>

#include "CHklmRegistryKey.h"
#include "CRegistryKey.h"

class CIoUrlKey::Impl {
public:
    explicit Impl(const CWStr& path) {
        // An empty path, which PathFor gives for an overlong name, leaves both pointers null, so
        // IsOpen is FALSE.
        if (path.IsEmpty()) return;
        native = std::make_unique<CRegistryKey>(HKEY_LOCAL_MACHINE, path, FALSE, KEY_READ);
        if (native->IsOpen()) return;
        native.reset();
        redirected = std::make_unique<CHklmRegistryKey>(path);
        if (!redirected->IsOpen()) redirected.reset();
    }
    std::unique_ptr<CRegistryKey> native;
    std::unique_ptr<CHklmRegistryKey> redirected;
};

CIoUrlKey::CIoUrlKey(LPCWSTR lpszDriver) : m_impl(std::make_unique<Impl>(PathFor(lpszDriver))) {}

CIoUrlKey::~CIoUrlKey() = default;

CWStr CIoUrlKey::PathFor(LPCWSTR lpszDriver) {
    CWStr path = CWStr(L"Software\\Zorva\\") + (lpszDriver ? lpszDriver : L"") + L" IO_URL";
    // At most 259 characters pass, which leaves room for the closing NUL.
    return path.GetLength() < MAX_PATH ? path : CWStr();
}

BOOL CIoUrlKey::IsOpen() const { return m_impl->native || m_impl->redirected; }

CWStr CIoUrlKey::ReadLimited(LPCWSTR lpszValueName) const {
    if (m_impl->native) return m_impl->native->QueryString(lpszValueName, L"", kIoUrlValueBytes);
    if (m_impl->redirected) return m_impl->redirected->QueryString(lpszValueName, L"", kIoUrlValueBytes);
    return CWStr();
}

CWStr CIoUrlKey::ReadWhole(LPCWSTR lpszValueName) const {
    if (m_impl->native) return m_impl->native->QueryString(lpszValueName, L"", 0);
    if (m_impl->redirected) return m_impl->redirected->QueryString(lpszValueName, L"", 0);
    return CWStr();
}

DWORD CIoUrlKey::ReadDWORD(LPCWSTR lpszValueName, DWORD dwDefault) const {
    if (m_impl->native) return m_impl->native->QueryDWORD(lpszValueName, dwDefault);
    // The registry library gives 0 for a value it cannot read.
    if (m_impl->redirected) return m_impl->redirected->QueryDWORD(lpszValueName);
    return dwDefault;
}

int ParseDecimal(const wchar_t* p, const wchar_t* end) {
    while (p < end && (*p == L' ' || *p == L'\t')) ++p;
    bool negative = false;
    if (p < end && (*p == L'+' || *p == L'-')) negative = *p++ == L'-';
    long long value = 0;
    for (; p < end && *p >= L'0' && *p <= L'9'; ++p) {
        // Digits are no longer added once the value reaches the int maximum, so it cannot
        // overflow: 99999999999 stops at 9999999999 and is then cut to 2147483647.
        if (value < 0x7FFFFFFF) value = value * 10 + (*p - L'0');
    }
    if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
    return static_cast<int>(negative ? -value : value);
}

void ParseBorderLine(LPCWSTR lpszText, BorderLines& borders) {
    // An absent value arrives here as an empty text, so the caller's borders stay.
    if (!lpszText || !*lpszText) return;
    const wchar_t* rest = lpszText;
    for (int& border : borders) {
        const wchar_t* comma = wcschr(rest, L',');
        const wchar_t* end = comma ? comma : rest + wcslen(rest);
        border = ParseDecimal(rest, end);
        // Without a comma the position stays on the last item: "20,8" gives 20, 8, 8, 8. An empty
        // item counts as 0, so "20,,5" gives 20, 0, 5, 5.
        if (comma) rest = comma + 1;
    }
}

void ReadBorderLine(LPCWSTR lpszDriver, BorderLines& borders) {
    CIoUrlKey key(lpszDriver);
    ParseBorderLine(key.ReadLimited(L"BorderLine"), borders);
}
