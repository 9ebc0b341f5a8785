/*
 * Reads the SNMP community and enterprise number from the machine's registry and takes each only
 * when it passes its check. The two are handled separately, so a missing or unusable value keeps
 * its default while the other can still apply.
 */
#include "SnmpSettings.h"

namespace {

const wchar_t kSettingsKey[] = L"Software\\Zorva\\KLV3\\SNMP";

bool ReadString(const wchar_t* name, std::wstring& value) {
    wchar_t buffer[SnmpSettings::kMaxCommunity + 2] = {};
    DWORD cb = sizeof buffer;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kSettingsKey, name, RRF_RT_REG_SZ, nullptr, buffer, &cb) != ERROR_SUCCESS)
        return false;
    value = buffer;
    return true;
}

bool ReadDword(const wchar_t* name, DWORD& value) {
    DWORD cb = sizeof value;
    return RegGetValueW(HKEY_LOCAL_MACHINE, kSettingsKey, name, RRF_RT_REG_DWORD, nullptr, &value, &cb) ==
           ERROR_SUCCESS;
}

}  // namespace

bool SnmpSettings::IsValidCommunity(const std::wstring& community) {
    if (community.empty() || community.size() > kMaxCommunity) return false;
    // Only printable ASCII passes, which lets Read narrow each wchar_t to a char without loss.
    for (wchar_t ch : community)
        if (ch < 0x20 || ch > 0x7E) return false;
    return true;
}

bool SnmpSettings::IsValidEnterprise(DWORD dwEnterprise) {
    // These bounds are the numbers that take exactly two base-128 bytes in BER: 0x80 becomes 81
    // 00, 0x3FFF becomes FF 7F.
    return dwEnterprise >= 0x80 && dwEnterprise < 0x4000;
}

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
