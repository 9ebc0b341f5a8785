#include <gtest/gtest.h>
#include <shlobj.h>
#include <string>
#include "CTraceLog.h"
#include "PrinterCommands.h"
#include "SnmpPacket.h"
#include "TestSupport.h"

namespace {

std::wstring LogFile()
{
    wchar_t szFolder[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, szFolder, CSIDL_COMMON_APPDATA, FALSE);
    const std::wstring folder = std::wstring(szFolder) + L"\\Zorva\\KLV3";
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    return folder + L"\\KLV4.LOG";
}

std::wstring ReadLog()
{
    const std::vector<uint8_t> bytes = klvtest::ReadFileBytes(LogFile());
    if (bytes.size() < 2)
        return {};
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
}

}  // namespace

// The community is a secret: the packet dump shows every byte but the community's.
TEST(SnmpTrace, PacketDumpHidesTheCommunity)
{
    DeleteFileW(LogFile().c_str());
    CTraceLog::SetSwitch(TRUE);
    SnmpSettings settings;
    settings.strCommunity = "Qz7-secret";
    BYTE packet[kSnmpPacketSize];
    const int len = BuildSnmpGetRequest(settings, kCommandStatus.data(), 5, packet);
    ASSERT_EQ(len, 56);
    {
        CTraceLog log(L"SnmpTrace");
        TraceSnmpPacket(log, packet, len);
    }
    CTraceLog::SetSwitch(FALSE);
    const std::wstring text = ReadLog();
    DeleteFileW(LogFile().c_str());
    EXPECT_NE(text.find(L"packet length = 56\n"), std::wstring::npos) << text;
    EXPECT_NE(text.find(L"Binary_Data:30 36 02 01 00 04 0A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A A0 25 02 01 01"), std::wstring::npos) << text;
    EXPECT_NE(text.find(L"73 74 01 00 01 05 00\n"), std::wstring::npos) << text;
    // "Qz7-secret" in hex and as text.
    EXPECT_EQ(text.find(L"51 7A 37 2D"), std::wstring::npos);
    EXPECT_EQ(text.find(L"Qz7"), std::wstring::npos);
}

TEST(SnmpTrace, NothingIsWrittenWhileTracingIsOff)
{
    DeleteFileW(LogFile().c_str());
    CTraceLog::SetSwitch(FALSE);
    BYTE packet[kSnmpPacketSize];
    const int len = BuildSnmpGetRequest(SnmpSettings(), kCommandStatus.data(), 5, packet);
    CTraceLog log(L"SnmpTrace");
    TraceSnmpPacket(log, packet, len);
    EXPECT_FALSE(klvtest::FileExists(LogFile()));
}
