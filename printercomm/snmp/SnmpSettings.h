// Settings of the SNMP framing: the community string and the maker's private enterprise
// number. Both are read from the local machine's key "Software\Zorva\KLV3\SNMP"
// (values "Community", REG_SZ, and "Enterprise", REG_DWORD); a missing or unusable
// value keeps the default.
#pragma once
#include <windows.h>
#include <string>

struct SnmpSettings {
    static constexpr const char* kDefaultCommunity = "morvek";
    static constexpr DWORD kDefaultEnterprise = 9157;
    // Longest community accepted: with the longest printer command every BER length of
    // the request still fits one byte.
    static constexpr size_t kMaxCommunity = 32;

    std::string strCommunity = kDefaultCommunity;
    DWORD dwEnterprise = kDefaultEnterprise;

    static SnmpSettings Read();
    // 1 to kMaxCommunity printable ASCII characters.
    static bool IsValidCommunity(const std::wstring& community);
    // Two base-128 bytes without a leading zero group: 128 to 16383.
    static bool IsValidEnterprise(DWORD dwEnterprise);
};
