/*
 * Pins down the bytes of the SNMP GetRequest that carries a printer command, and the rules for the
 * settings that go into it. Build runs the real packet builder and hands back the packet, or an
 * empty vector when the builder refuses; Expected puts the same layout together by hand so that
 * whole packets can be compared. The first tests use default settings, a later one changes them in
 * memory, and the last group writes registry values through a fixture and reads them back with
 * SnmpSettings::Read.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "PrinterCommands.h"
#include "SnmpPacket.h"
#include "SnmpSettings.h"
#include "TestSupport.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes Build(const SnmpSettings& settings, const BYTE* cmd, size_t n) {
    BYTE packet[kSnmpPacketSize];
    // The buffer starts as 0xCC so that the zero check below proves the builder cleared the rest
    // of it, and did not just find it zero.
    memset(packet, 0xCC, sizeof packet);
    const int len = BuildSnmpGetRequest(settings, cmd, static_cast<int>(n), packet);
    // A refused command comes back as an empty vector, which the tests check with empty(); the
    // padding is not checked in that case.
    if (len <= 0) return {};
    for (size_t i = static_cast<size_t>(len); i < sizeof packet; ++i)
        EXPECT_EQ(packet[i], 0) << "byte " << i << " after the packet is not zero";
    return Bytes(packet, packet + len);
}

template <size_t N>
Bytes Build(const std::array<BYTE, N>& cmd) {
    return Build(SnmpSettings(), cmd.data(), N);
}

// The GetRequest layout written out field by field for the default settings.
Bytes Expected(const BYTE* cmd, BYTE n) {
    // Each length byte counts what follows it inside its own element, so all of them grow with n.
    // The object identifier has 15 fixed bytes plus n; its 2-byte header and the 2-byte NULL make
    // 19, and another sequence header makes 21. Three 3-byte integers and a header bring the PDU
    // to 32, and the version (3), community (8) and PDU header (2) bring the message to 45. A new
    // fixed byte in the identifier therefore changes five lengths.
    Bytes p = {0x30,
               BYTE(45 + n),
               0x02,
               0x01,
               0x00,
               0x04,
               0x06,
               'm',
               'o',
               'r',
               'v',
               'e',
               'k',
               0xA0,
               BYTE(32 + n),
               0x02,
               0x01,
               0x01,
               0x02,
               0x01,
               0x00,
               0x02,
               0x01,
               0x00,
               0x30,
               BYTE(21 + n),
               0x30,
               BYTE(19 + n),
               0x06,
               BYTE(15 + n),
               0x2B,
               0x06,
               0x01,
               0x04,
               0x01,
               BYTE(0x80 | (SnmpSettings::kDefaultEnterprise >> 7)),
               BYTE(SnmpSettings::kDefaultEnterprise & 0x7F),
               0x01,
               0x02,
               0x02,
               0x2C,
               0x01,
               0x01,
               0x02,
               0x01};
    // The command travels as the last sub-identifiers of the object identifier, one byte each,
    // which works only for values below 0x80.
    for (BYTE i = 0; i < n; ++i) p.push_back(cmd[i]);
    p.push_back(0x05);
    p.push_back(0x00);
    return p;
}

}  // namespace

TEST(SnmpPacket, StatusCommandIsByteExact) {
    // 9157 = 71 * 128 + 69: the enterprise number's two base-128 bytes are C7 45.
    static const BYTE expected[] = {0x30, 0x32, 0x02, 0x01, 0x00, 0x04, 0x06, 0x6D, 0x6F, 0x72, 0x76, 0x65, 0x6B,
                                    0xA0, 0x25, 0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x1A,
                                    0x30, 0x18, 0x06, 0x14, 0x2B, 0x06, 0x01, 0x04, 0x01, 0xC7, 0x45, 0x01, 0x02,
                                    0x02, 0x2C, 0x01, 0x01, 0x02, 0x01, 0x73, 0x74, 0x01, 0x00, 0x01, 0x05, 0x00};
    // The literal bytes hold for this enterprise number only, so the test stops here if the
    // default changes.
    ASSERT_EQ(SnmpSettings::kDefaultEnterprise, 9157u);
    const Bytes packet = Build(kCommandStatus);
    ASSERT_EQ(packet.size(), 52u);
    EXPECT_EQ(packet, Bytes(std::begin(expected), std::end(expected)));
    // The outer four lengths run to the end of the 52-byte packet: 52 - 2, 52 - 15, 52 - 26 and 52
    // - 28. The last one, 20, stops short of the two NULL bytes.
    EXPECT_EQ(packet[1], 50);
    EXPECT_EQ(packet[14], 37);
    EXPECT_EQ(packet[25], 26);
    EXPECT_EQ(packet[27], 24);
    EXPECT_EQ(packet[29], 20);
}

TEST(SnmpPacket, EveryCommandFollowsTheLayout) {
    EXPECT_EQ(Build(kCommandStatus), Expected(kCommandStatus.data(), 5));
    EXPECT_EQ(Build(kCommandReset), Expected(kCommandReset.data(), 5));
    EXPECT_EQ(Build(kCommandPrintJob), Expected(kCommandPrintJob.data(), 5));
    EXPECT_EQ(Build(kCommandPrintEnd), Expected(kCommandPrintEnd.data(), 5));
    // The one 10-byte command: 47 bytes of framing plus 10 give 57.
    const Bytes reset = Build(kCommandChipReset);
    EXPECT_EQ(reset.size(), 57u);
    EXPECT_EQ(reset, Expected(kCommandChipReset.data(), 10));
    for (int pos = 0; pos < kInkInfoPositions; ++pos) {
        InkInfoCommand ii;
        ASSERT_TRUE(MakeInkInfoCommand(pos, ii));
        EXPECT_EQ(Build(ii), Expected(ii.data(), 6)) << "ink position " << pos;
    }
}

TEST(SnmpPacket, InkInfoOfPositionTwoEndsWithItsSlot) {
    InkInfoCommand ii;
    ASSERT_TRUE(MakeInkInfoCommand(2, ii));
    const Bytes packet = Build(ii);
    ASSERT_EQ(packet.size(), 53u);
    // The object identifier's last sub-identifiers, then the NULL value.
    const Bytes tail(packet.end() - 8, packet.end());
    EXPECT_EQ(tail, (Bytes{105, 105, 2, 0, 1, 5, 0x05, 0x00}));
}

TEST(SnmpPacket, InkInfoTableAddressesTheSlots) {
    // Indexed by ink position. From position 2 on, the slot is no longer position + 1, so it has
    // to come from a table and cannot be calculated.
    const BYTE slots[] = {1, 2, 5, 3, 6, 4};
    for (int pos = 0; pos < kInkInfoPositions; ++pos) {
        InkInfoCommand ii;
        ASSERT_TRUE(MakeInkInfoCommand(pos, ii));
        EXPECT_EQ(ii, (InkInfoCommand{0x69, 0x69, 0x02, 0x00, 0x01, slots[pos]}));
    }
    InkInfoCommand ii{};
    // Both neighbours of the valid range 0 to 5 must be refused.
    EXPECT_FALSE(MakeInkInfoCommand(-1, ii));
    EXPECT_FALSE(MakeInkInfoCommand(6, ii));
}

TEST(SnmpPacket, RefusesCommandsThatDoNotFitTheFraming) {
    const SnmpSettings settings;
    std::vector<BYTE> cmd(83, 0x41);
    // 82 bytes: the message length is 127, the largest short-form length.
    Bytes longest = Build(settings, cmd.data(), 82);
    ASSERT_EQ(longest.size(), 129u);
    EXPECT_EQ(longest[1], 127);
    // One byte more makes the message length 45 + 83 = 128, which no longer fits a single
    // short-form length byte.
    EXPECT_TRUE(Build(settings, cmd.data(), 83).empty());
    // 0x80 has the top bit set, which in a base-128 sub-identifier means that more bytes follow,
    // so it cannot be sent as one byte.
    const BYTE high[] = {0x73, 0x80, 0x01};
    EXPECT_TRUE(Build(settings, high, sizeof high).empty());
    EXPECT_TRUE(Build(settings, cmd.data(), 0).empty());
    EXPECT_TRUE(Build(settings, nullptr, 5).empty());
    BYTE packet[kSnmpPacketSize];
    // Calls the builder directly because the count that Build takes is unsigned and cannot carry a
    // negative length.
    EXPECT_EQ(BuildSnmpGetRequest(settings, cmd.data(), -5, packet), 0);
}

TEST(SnmpPacket, OtherSettingsChangeCommunityAndEnterprise) {
    SnmpSettings settings;
    settings.strCommunity = "site-secret-9";
    // 16383 = 127 * 128 + 127 is the largest number that fits two base-128 bytes, FF 7F.
    settings.dwEnterprise = 16383;
    const Bytes packet = Build(settings, kCommandStatus.data(), kCommandStatus.size());
    const size_t c = settings.strCommunity.size();
    // 41 is the framing without the community text (47 - 6) and 5 is the command, so 13 characters
    // give 59 bytes.
    ASSERT_EQ(packet.size(), 5 + 41 + c);
    EXPECT_EQ(packet[1], packet.size() - 2);
    EXPECT_EQ(packet[6], c);
    EXPECT_EQ(std::string(packet.begin() + 7, packet.begin() + 7 + c), settings.strCommunity);
    EXPECT_EQ(packet[7 + c], 0xA0);
    // The PDU length stays at 37, as for the default settings, because the community lies outside
    // the PDU.
    EXPECT_EQ(packet[8 + c], 37);
    // Steps from the PDU tag at 7 + c over the PDU header (2), three integers (9), two sequence
    // headers and the identifier's header (6) and its first five bytes.
    const size_t enterprise = 7 + c + 2 + 9 + 6 + 5;
    EXPECT_EQ(packet[enterprise], 0xFF);
    EXPECT_EQ(packet[enterprise + 1], 0x7F);
    settings.dwEnterprise = 127;  // would need a leading zero group
    EXPECT_TRUE(Build(settings, kCommandStatus.data(), 5).empty());
}

namespace {

const wchar_t kSnmpKey[] = L"Software\\Zorva\\KLV3\\SNMP";

// GoogleTest creates a new fixture object for each test, so both registry holders are set up
// afresh every time. Writing under HKEY_LOCAL_MACHINE normally needs an elevated process.
class SnmpSettingsTest : public ::testing::Test {
protected:
    klvtest::ScopedRegValue m_community{HKEY_LOCAL_MACHINE, kSnmpKey, L"Community"};
    klvtest::ScopedRegValue m_enterprise{HKEY_LOCAL_MACHINE, kSnmpKey, L"Enterprise"};
};

}  // namespace

TEST_F(SnmpSettingsTest, DefaultsWithoutValues) {
    m_community.Delete();
    m_enterprise.Delete();
    const SnmpSettings s = SnmpSettings::Read();
    EXPECT_EQ(s.strCommunity, "morvek");
    EXPECT_EQ(s.dwEnterprise, SnmpSettings::kDefaultEnterprise);
}

TEST_F(SnmpSettingsTest, ReadsValidValues) {
    m_community.SetString(L"printers");
    m_enterprise.SetDword(2435);
    const SnmpSettings s = SnmpSettings::Read();
    EXPECT_EQ(s.strCommunity, "printers");
    EXPECT_EQ(s.dwEnterprise, 2435u);
}

TEST_F(SnmpSettingsTest, UnusableValuesKeepTheDefaults) {
    struct Case {
        std::wstring community;
        DWORD enterprise;
    };
    // Each row pairs a bad community (empty, too long, non-ASCII or with a control character) with
    // an enterprise number outside 128 to 16383, the range that takes exactly two base-128 bytes.
    // 127 and 16384 are the values just outside it.
    const Case cases[] = {
        {L"", 0},
        {std::wstring(33, L'a'), 127},
        {L"caf\u00e9", 16384},
        {L"tab\there", 0xFFFFFFFF},
        {std::wstring(200, L'x'), 5},
    };
    for (const Case& c : cases) {
        m_community.SetString(c.community);
        m_enterprise.SetDword(c.enterprise);
        const SnmpSettings s = SnmpSettings::Read();
        EXPECT_EQ(s.strCommunity, "morvek");
        EXPECT_EQ(s.dwEnterprise, SnmpSettings::kDefaultEnterprise);
    }
    // 32 characters is the longest community accepted; the 33 in the table above is the first
    // length refused.
    m_community.SetString(std::wstring(32, L'z'));
    EXPECT_EQ(SnmpSettings::Read().strCommunity, std::string(32, 'z'));
}
