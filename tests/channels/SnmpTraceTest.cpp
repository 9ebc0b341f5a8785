/*
 * Checks that the trace log shows SNMP packets while masking the community string inside them. Two
 * tests build a packet and trace it directly, one with tracing on and one with it off; a third
 * runs an exchange through a command channel against the simulated printer. They share one log
 * file and the static trace switch, so each test deletes the file and sets the switch before it
 * traces, then looks at what was left on disk.
 */
#include <gtest/gtest.h>
#include <shlobj.h>
#include <string>
#include "CTqCmdChnl.h"
#include "CTraceLog.h"
#include "ChannelTestSupport.h"
#include "PrinterCommands.h"
#include "SnmpPacket.h"
#include "TestSupport.h"

namespace {

std::wstring LogFile() {
    wchar_t szFolder[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, szFolder, CSIDL_COMMON_APPDATA, FALSE);
    const std::wstring folder = std::wstring(szFolder) + L"\\Zorva\\KLV3";
    // Creates the missing parent folders too; when the folder exists the call just returns an
    // error code, which needs no handling here.
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    return folder + L"\\KLV4.LOG";
}

std::wstring ReadLog() {
    const std::vector<uint8_t> bytes = klvtest::ReadFileBytes(LogFile());
    if (bytes.size() < 2) return {};
    // The first two bytes are skipped as they are not part of the text. The rest is read as
    // two-byte wchar_t units, so an odd last byte is dropped.
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
}

}  // namespace

// The community is a secret: the packet dump shows every byte but the community's.
TEST(SnmpTrace, PacketDumpHidesTheCommunity) {
    DeleteFileW(LogFile().c_str());
    CTraceLog::SetSwitch(TRUE);
    SnmpSettings settings;
    settings.strCommunity = "Qz7-secret";
    BYTE packet[kSnmpPacketSize];
    const int len = BuildSnmpGetRequest(settings, kCommandStatus.data(), 5, packet);
    // The outer header 30 36 announces 0x36 = 54 bytes, and its own two bytes make 56.
    ASSERT_EQ(len, 56);
    {
        // The block ends the log object's life before the file is read back.
        CTraceLog log(L"SnmpTrace");
        TraceSnmpPacket(log, packet, len);
    }
    CTraceLog::SetSwitch(FALSE);
    const std::wstring text = ReadLog();
    DeleteFileW(LogFile().c_str());
    EXPECT_NE(text.find(L"packet length = 56\n"), std::wstring::npos) << text;
    // 04 0A introduces a string of ten bytes, the length of "Qz7-secret"; ten 2A bytes (asterisks)
    // stand in its place, so the dump keeps its length and offsets.
    EXPECT_NE(text.find(L"Binary_Data:30 36 02 01 00 04 0A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A A0 25 02 01 01"),
              std::wstring::npos)
        << text;
    EXPECT_NE(text.find(L"73 74 01 00 01 05 00\n"), std::wstring::npos) << text;
    // "Qz7-secret" in hex and as text.
    EXPECT_EQ(text.find(L"51 7A 37 2D"), std::wstring::npos);
    EXPECT_EQ(text.find(L"Qz7"), std::wstring::npos);
}

TEST(SnmpTrace, NothingIsWrittenWhileTracingIsOff) {
    // A log left by an earlier run would make the final check fail.
    DeleteFileW(LogFile().c_str());
    CTraceLog::SetSwitch(FALSE);
    BYTE packet[kSnmpPacketSize];
    const int len = BuildSnmpGetRequest(SnmpSettings(), kCommandStatus.data(), 5, packet);
    CTraceLog log(L"SnmpTrace");
    TraceSnmpPacket(log, packet, len);
    EXPECT_FALSE(klvtest::FileExists(LogFile()));
}

namespace {

class SnmpExchangeTraceTest : public channeltest::SimulatorTest {
protected:
    // Runs after a failed ASSERT as well, so tracing does not stay on for later tests.
    void TearDown() override {
        CTraceLog::SetSwitch(FALSE);
        DeleteFileW(LogFile().c_str());
        SimulatorTest::TearDown();
    }
};

}  // namespace

// A whole exchange with a print server: the probe, a wrapped command and its GetResponse,
// which carries the community back. The log shows the exchange but never the community.
TEST_F(SnmpExchangeTraceTest, ExchangeTraceHidesTheCommunity) {
    tqsim::PrinterSimulatorScript script;
    script.Printer(L"Trace Printer")
        .DeviceId("MFG:Zorva;CMD:D4;MDL:KSI-100;")
        .Channel(TQ_CHANNEL_NETWORK, 0x8007)
        .Reply(tqsim::TextBytes("st"), tqsim::TextBytes("@BDC ST2\r\n"))
        .Reply(tqsim::TextBytes("ex"), tqsim::TextBytes("ex:OK;"));
    ASSERT_TRUE(sim.Apply(script));
    DeleteFileW(LogFile().c_str());
    CTraceLog::SetSwitch(TRUE);
    {
        CTqCmdChnl channel(TQ_KIND_PRINTER, L"Trace Printer", TQ_CHANNEL_NETWORK);
        ASSERT_GT(channel.OpenChannel(), 0);
        ASSERT_EQ(channel.CheckPrintServer(), 1);
        std::vector<BYTE> reply;
        // The result is the length of the scripted reply: "ex:OK;" has 6 characters.
        ASSERT_EQ(channel.GetDrakReplacementReset(reply), 6);
    }
    CTraceLog::SetSwitch(FALSE);
    const std::wstring text = ReadLog();
    const std::string community = SnmpSettings::Read().strCommunity;
    std::wstring hex, wide(community.begin(), community.end());
    for (char ch : community) {
        wchar_t pair[4];
        // The cast to BYTE keeps a character above 0x7F from being sign-extended into more than
        // two digits. A space goes before each pair but the first, matching the dump's spacing.
        _snwprintf(pair, 4, hex.empty() ? L"%02X" : L" %02X", static_cast<BYTE>(ch));
        hex += pair;
    }
    // Finding packets of two lengths proves that the exchange was logged, so the searches below
    // cannot pass on an empty log.
    EXPECT_NE(text.find(L"packet length = 52\n"), std::wstring::npos);
    EXPECT_NE(text.find(L"packet length = 57\n"), std::wstring::npos);
    EXPECT_NE(text.find(L"Binary_Data:30 "), std::wstring::npos);
    EXPECT_EQ(text.find(hex), std::wstring::npos) << "community bytes in the trace";
    EXPECT_EQ(text.find(wide), std::wstring::npos) << "community text in the trace";
}
