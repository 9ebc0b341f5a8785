#include "SnmpSettings.h"

#include "CRegistryKey.h"

namespace {

const wchar_t kSettingsKey[] = L"Software\\Zorva\\KLV3\\SNMP";

// A text longer than the community's limit (and its NUL and one more) is not read.
bool ReadString(const wchar_t* name, std::wstring& value) {
    const std::optional<CWStr> text = CRegistryKey(HKEY_LOCAL_MACHINE, kSettingsKey).GetString(name);
    if (!text || static_cast<size_t>(text->GetLength()) > SnmpSettings::kMaxCommunity + 1) return false;
    value = static_cast<LPCWSTR>(*text);
    return true;
}

bool ReadDword(const wchar_t* name, DWORD& value) {
    const std::optional<DWORD> number = CRegistryKey(HKEY_LOCAL_MACHINE, kSettingsKey).GetDWORD(name);
    if (number) value = *number;
    return number.has_value();
}

}  // namespace

bool SnmpSettings::IsValidCommunity(const std::wstring& community) {
    if (community.empty() || community.size() > kMaxCommunity) return false;
    for (wchar_t ch : community)
        if (ch < 0x20 || ch > 0x7E) return false;
    return true;
}

bool SnmpSettings::IsValidEnterprise(DWORD dwEnterprise) { return dwEnterprise >= 0x80 && dwEnterprise < 0x4000; }

SnmpSettings SnmpSettings::Read() {
    SnmpSettings settings;
    std::wstring community;
    // A value too long for the buffer fails to read and keeps the default.
    if (ReadString(L"Community", community) && IsValidCommunity(community))
        settings.strCommunity.assign(community.begin(), community.end());
    DWORD dwEnterprise = 0;
    if (ReadDword(L"Enterprise", dwEnterprise) && IsValidEnterprise(dwEnterprise)) settings.dwEnterprise = dwEnterprise;
    return settings;
}
