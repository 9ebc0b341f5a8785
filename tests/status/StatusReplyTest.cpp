// Decoding of the three reply forms into PrinterStatusData, and replies cut at every byte.
#include <gtest/gtest.h>
#include <functional>
#include "CStatusInfo.h"
#include "ReplyBytes.h"

using namespace statustest;

namespace {

// One row of a decoding table: the reply bytes, whether ConvertStatusInfo must accept them, and
// what the filled structure must then hold. A null check means that only the result counts, which
// is how the rejected replies are listed.
struct ParseCase {
    const char* name;
    Bytes reply;
    bool ok;
    std::function<void(const PrinterStatusData&)> check;
};

// Decodes each reply from a buffer of exactly its own size into a fresh PrinterStatusData, so no
// value can carry over from the row before. An ASSERT inside a row's check returns from that
// lambda alone, so the rows after it still run.
void RunCases(const std::vector<ParseCase>& cases) {
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        GuardedBytes reply(c.reply.data(), c.reply.size());
        PrinterStatusData data;
        // Comparing with FALSE turns the Win32 BOOL into a bool, so any nonzero result counts as
        // accepted.
        EXPECT_EQ(c.ok, CStatusInfo::ConvertStatusInfo(&data, reply.Data(), reply.Size()) != FALSE);
        if (c.check) {
            c.check(data);
        }
    }
}

// Used to reach the element limits: Repeat({1, 0, 50}, 10) gives 30 bytes, the data of ten
// three-byte inks. A count of 0 gives no bytes.
Bytes Repeat(const Bytes& unit, int count) {
    Bytes bytes;
    for (int i = 0; i < count; ++i) {
        bytes.insert(bytes.end(), unit.begin(), unit.end());
    }
    return bytes;
}

// The text counterpart of Repeat: RepeatText("32", 10) gives 20 hex digits, which the ink field
// reads as ten levels of 0x32, or 50.
std::string RepeatText(const std::string& unit, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += unit;
    }
    return text;
}

// A reply holding every element kind, used for the truncation tests.
Bytes FullBinaryReply() {
    // The body length is stated for the whole list, so any cut behind the header leaves fewer
    // bytes than announced. The unknown kind 0x77 stands last, so cuts inside an element that
    // would otherwise be skipped are covered too.
    return BinaryReply({Element(0x01, {0x04}), Element(0x02, {0x00}), Element(0x04, {0x10, 0x41}),
                        Element(0x0E, {0x01, 0x3F}), Element(0x0F, {3, 1, 0, 50, 3, 1, 'n'}), Element(0x13, {0x81}),
                        Element(0x19, {0, 1, 0, 0, 0, 'J', 'o', 'b'}), Element(0x1F, {1, 2, 3}), Element(0x24, {0, 5}),
                        Element(0x77, {9, 9})});
}

}  // namespace

// A text reply needs an ST field closed by a semicolon and an end mark, either form feed or 0xFF;
// without any of these the whole reply is refused. Keys are recognised even in the middle of an
// unknown field: "ZZ:xST:03;" still yields status 3. Digits are hexadecimal, so "0a" is 10, and CA
// requests a cancel with 81 but not with 80.
TEST(StatusReplyText, FieldsAndEndMarks) {
    RunCases({
        {"status only, form feed", TextReply("ST:04;\f"), true,
         [](const PrinterStatusData& d) {
             EXPECT_EQ(4, d.bStatusCode);
             // Fields that the reply leaves out must stay recognisable as absent: 0xFF for the
             // byte values and -1 for the logo result and the rc flags, since 0 is a valid value
             // for them.
             EXPECT_EQ(0xFF, d.bErrorCode);
             EXPECT_EQ(0, d.bInkCount);
             EXPECT_EQ(0xFF, d.bRcByte);
             EXPECT_EQ(-1, d.lLogoResult);
             EXPECT_EQ(-1, d.lRcFlags);
             EXPECT_EQ(0xFF, d.bChipData[19]);
             EXPECT_EQ(0xFF, d.bExtraByte[9]);
         }},
        {"end mark 0xFF", TextReply("ST:0a;\xff"), true,
         [](const PrinterStatusData& d) { EXPECT_EQ(10, d.bStatusCode); }},
        {"no end mark", TextReply("ST:04;"), false, nullptr},
        {"no status field", TextReply("ER:00;\f"), false, nullptr},
        {"header only", TextReply(""), false, nullptr},
        {"other header", Bytes{'@', 'B', 'D', 'C', ' ', 'S', 'X', '\r', '\n', 'S', 'T', ':', '0', '4', ';', '\f'},
         false, nullptr},
        {"field without semicolon", TextReply("ST:04\f"), false, nullptr},
        {"bad hex pair", TextReply("ST:0G;\f"), false, nullptr},
        {"error code", TextReply("ST:00;ER:05;\f"), true,
         [](const PrinterStatusData& d) { EXPECT_EQ(5, d.bErrorCode); }},
        {"key inside unknown field", TextReply("ZZ:xST:03;\f"), true,
         [](const PrinterStatusData& d) { EXPECT_EQ(3, d.bStatusCode); }},
        {"rc byte and cancel", TextReply("ST:03;RC:1F;CA:81;\f"), true,
         [](const PrinterStatusData& d) {
             EXPECT_EQ(0x1F, d.bRcByte);
             EXPECT_TRUE(d.bCancelRequest);
         }},
        {"cancel other value", TextReply("ST:03;CA:80;\f"), true,
         [](const PrinterStatusData& d) { EXPECT_FALSE(d.bCancelRequest); }},
    });
}

// Each ink takes two characters, either a hex level or a letter pair: NA becomes 255, RE and WE
// become 254, and CI becomes 253. These lie above 100, so they can't be mistaken for a level. Ten
// inks are the limit; an eleventh, a bad digit or a leftover single digit, as in "323", fails the
// whole reply instead of dropping that ink.
TEST(StatusReplyText, InkLevels) {
    RunCases({
        {"NA 64 CI", TextReply("ST:00;IQ:NA64CI;\f"), true,
         [](const PrinterStatusData& d) {
             ASSERT_EQ(3, d.bInkCount);
             EXPECT_EQ(255, d.bRemainingInk[0]);
             EXPECT_EQ(100, d.bRemainingInk[1]);
             EXPECT_EQ(253, d.bRemainingInk[2]);
         }},
        {"above 100 and RE/WE", TextReply("ST:00;IQ:65REWE00;\f"), true,
         [](const PrinterStatusData& d) {
             ASSERT_EQ(4, d.bInkCount);
             // 0x65 is 101, and a numeric level is held to 100 at most.
             EXPECT_EQ(100, d.bRemainingInk[0]);
             EXPECT_EQ(254, d.bRemainingInk[1]);
             EXPECT_EQ(254, d.bRemainingInk[2]);
             EXPECT_EQ(0, d.bRemainingInk[3]);
         }},
        {"ten values", TextReply("ST:00;IQ:" + RepeatText("32", 10) + ";\f"), true,
         [](const PrinterStatusData& d) { EXPECT_EQ(10, d.bInkCount); }},
        {"eleven values", TextReply("ST:00;IQ:" + RepeatText("32", 11) + ";\f"), false, nullptr},
        {"bad value", TextReply("ST:00;IQ:3X;\f"), false, nullptr},
        {"half a value", TextReply("ST:00;IQ:323;\f"), false, nullptr},
    });
}

// Warnings are two hex digits each and INK codes four, in either letter case, and the commas
// between them are optional. The text form refuses a list that is too long: 30 warnings and 20
// codes pass, one more of either fails. The binary form behaves differently and keeps the first 32
// warnings of a longer list.
TEST(StatusReplyText, WarningsAndCodes) {
    // Shared by the rows with and without commas, as both spellings must decode to the same two
    // codes.
    const auto twoWarnings = [](const PrinterStatusData& d) {
        ASSERT_EQ(2, d.bWarningCount);
        EXPECT_EQ(0x10, d.bWarningCodes[0]);
        EXPECT_EQ(0x41, d.bWarningCodes[1]);
    };
    RunCases({
        {"warnings with commas", TextReply("ST:04;WR:10,41;\f"), true, twoWarnings},
        {"warnings without commas", TextReply("ST:04;WR:1041;\f"), true, twoWarnings},
        {"thirty warnings", TextReply("ST:04;WR:" + RepeatText("10,", 29) + "10;\f"), true,
         [](const PrinterStatusData& d) { EXPECT_EQ(30, d.bWarningCount); }},
        {"thirty-one warnings", TextReply("ST:04;WR:" + RepeatText("10", 31) + ";\f"), false, nullptr},
        {"codes", TextReply("ST:04;INK:0102,A0b1;\f"), true,
         [](const PrinterStatusData& d) {
             ASSERT_EQ(2, d.bCodeCount);
             EXPECT_EQ(0x0102, d.wCodeSlots[0]);
             EXPECT_EQ(0xA0B1, d.wCodeSlots[1]);
         }},
        {"twenty codes", TextReply("ST:04;INK:" + RepeatText("0001", 20) + ";\f"), true,
         [](const PrinterStatusData& d) { EXPECT_EQ(20, d.bCodeCount); }},
        {"twenty-one codes", TextReply("ST:04;INK:" + RepeatText("0001", 21) + ";\f"), false, nullptr},
        {"short code", TextReply("ST:04;INK:001;\f"), false, nullptr},
    });
}

// After the ten-byte header come a two-byte body length and then elements made of a kind, a length
// and the data. The eleven-byte reply ends in the middle of the body length. A status element with
// exactly one data byte is required, but it needn't come first, and unknown kinds are stepped over
// by their length. The rc flags are read high byte first: 01 3F gives 0x013F, and of six bytes the
// last four count.
TEST(StatusReplyBinary, Elements) {
    RunCases({
        {"status only", BinaryReply({Element(0x01, {0x04})}), true,
         [](const PrinterStatusData& d) {
             EXPECT_EQ(4, d.bStatusCode);
             EXPECT_EQ(0xFF, d.bErrorCode);
         }},
        {"no status element", BinaryReply({Element(0x02, {0x00})}), false, nullptr},
        {"status of length 2", BinaryReply({Element(0x01, {0x04, 0x00})}), false, nullptr},
        {"error of length 0", BinaryReply({Element(0x01, {0x04}), Element(0x02, {})}), false, nullptr},
        {"body length 0", BinaryReplyWithLength(0, {Element(0x01, {0x04})}), false, nullptr},
        {"body longer than received", BinaryReplyWithLength(5, {Element(0x01, {0x04})}), false, nullptr},
        {"eleven bytes", Bytes{'@', 'B', 'D', 'C', ' ', 'S', 'T', '2', '\r', '\n', 3}, false, nullptr},
        {"rc flags", BinaryReply({Element(0x01, {0}), Element(0x0E, {0x01, 0x3F})}), true,
         [](const PrinterStatusData& d) { EXPECT_EQ(0x013F, d.lRcFlags); }},
        {"rc flags, last four of six bytes", BinaryReply({Element(0x01, {0}), Element(0x0E, {9, 9, 1, 2, 3, 4})}), true,
         [](const PrinterStatusData& d) { EXPECT_EQ(0x01020304, d.lRcFlags); }},
        {"empty rc, logo and chip",
         BinaryReply({Element(0x01, {0}), Element(0x0E, {}), Element(0x24, {}), Element(0x1F, {})}), true,
         [](const PrinterStatusData& d) {
             // An element that is present but empty counts as 0, which differs from the -1 that
             // stands for a missing one.
             EXPECT_EQ(0, d.lRcFlags);
             EXPECT_EQ(0, d.lLogoResult);
             EXPECT_EQ(0u, d.dwChipDataLength);
         }},
        {"logo and cancel",
         BinaryReply({Element(0x01, {0}), Element(0x24, {0xFF, 0xFF, 0xFF, 0xFE}), Element(0x13, {0x81})}), true,
         [](const PrinterStatusData& d) {
             // The four bytes FF FF FF FE are read high byte first as a signed number, which gives
             // -2.
             EXPECT_EQ(-2, d.lLogoResult);
             EXPECT_TRUE(d.bCancelRequest);
         }},
        {"cancel without data", BinaryReply({Element(0x01, {0}), Element(0x13, {})}), false, nullptr},
        {"chip data of 25 bytes", BinaryReply({Element(0x01, {0}), Element(0x1F, Repeat({0x5A}, 25))}), true,
         [](const PrinterStatusData& d) {
             // The length reports all 25 bytes of the element. The byte at index 19, which is 0xFF
             // when no chip data came, must now hold data.
             EXPECT_EQ(25u, d.dwChipDataLength);
             EXPECT_EQ(0x5A, d.bChipData[19]);
         }},
        {"forty warnings keep thirty-two", BinaryReply({Element(0x01, {0}), Element(0x04, Repeat({0x12}, 40))}), true,
         [](const PrinterStatusData& d) { EXPECT_EQ(32, d.bWarningCount); }},
        {"unknown element skipped", BinaryReply({Element(0x55, {1, 2, 3}), Element(0x01, {7})}), true,
         [](const PrinterStatusData& d) { EXPECT_EQ(7, d.bStatusCode); }},
    });
}

// The first byte of the block is the size of one ink entry, 3 or 4. An entry holds cartridge code,
// colour code and level, plus an extra byte in the four-byte form. The block must divide evenly
// into entries: {3, 1, 0, 50, 3, 1} leaves two bytes over and fails. At most ten inks are
// accepted, which also keeps the cartridge codes in slots 0 to 9 clear of the colour codes that
// start at slot 10.
TEST(StatusReplyBinary, InkBlock) {
    RunCases({
        {"three-byte inks",
         BinaryReply({Element(0x01, {0}), Element(0x0F, {3, 1, 0, 'n', 3, 1, 'r', 6, 4, 'w', 4, 2, 'i', 7, 5, 150})}),
         true,
         [](const PrinterStatusData& d) {
             ASSERT_EQ(5, d.bInkCount);
             EXPECT_EQ(5, d.bCodeCount);
             // The levels 'n', 'r', 'w' and 'i' are character codes above 100 and map to the same
             // special values as the letter pairs of the text form. The plain number 150 is held
             // to 100.
             const BYTE levels[] = {255, 254, 254, 253, 100};
             for (int i = 0; i < 5; ++i) {
                 EXPECT_EQ(levels[i], d.bRemainingInk[i]) << i;
             }
             EXPECT_EQ(1, d.wCodeSlots[0]);
             EXPECT_EQ(0, d.wCodeSlots[10]);
             // The fifth ink is {7, 5, 150}: its cartridge code 7 goes to slot 4 and its colour
             // code 5 to slot 10 + 4.
             EXPECT_EQ(7, d.wCodeSlots[4]);
             EXPECT_EQ(5, d.wCodeSlots[14]);
             // Three-byte entries carry no extra byte, so its place keeps 0xFF.
             EXPECT_EQ(0xFF, d.bExtraByte[0]);
         }},
        {"unknown cartridge, known colour", BinaryReply({Element(0x01, {0}), Element(0x0F, {3, 9, 4, 40})}), true,
         [](const PrinterStatusData& d) {
             ASSERT_EQ(1, d.bInkCount);
             // Cartridge code 9 is unknown, so the code is derived from colour 4, which belongs to
             // cartridge 6. With the unknown colour 7 there is nothing to derive it from, and the
             // reply fails.
             EXPECT_EQ(6, d.wCodeSlots[0]);
             EXPECT_EQ(4, d.wCodeSlots[10]);
             EXPECT_EQ(40, d.bRemainingInk[0]);
         }},
        {"unknown cartridge and colour", BinaryReply({Element(0x01, {0}), Element(0x0F, {3, 9, 7, 40})}), false,
         nullptr},
        {"four-byte inks", BinaryReply({Element(0x01, {0}), Element(0x0F, {4, 1, 0, 20, 0xAB, 3, 1, 30, 0xCD})}), true,
         [](const PrinterStatusData& d) {
             ASSERT_EQ(2, d.bInkCount);
             EXPECT_EQ(0xAB, d.bExtraByte[0]);
             EXPECT_EQ(0xCD, d.bExtraByte[1]);
             EXPECT_EQ(30, d.bRemainingInk[1]);
         }},
        {"ten inks", BinaryReply({Element(0x01, {0}), Element(0x0F, Join({3}, Repeat({1, 0, 50}, 10)))}), true,
         [](const PrinterStatusData& d) { EXPECT_EQ(10, d.bInkCount); }},
        {"eleven inks", BinaryReply({Element(0x01, {0}), Element(0x0F, Join({3}, Repeat({1, 0, 50}, 11)))}), false,
         nullptr},
        {"ink element cut by the block end", BinaryReply({Element(0x01, {0}), Element(0x0F, {3, 1, 0, 50, 3, 1})}),
         false, nullptr},
        {"ink block without size byte", BinaryReply({Element(0x01, {0}), Element(0x0F, {})}), false, nullptr},
    });
}

// The data starts with a kind byte, then a four-byte job word and the job text. Kinds 0 and 2 are
// decoded here. Kind 7 is skipped before the fixed part is required, so its single byte is
// accepted, while kind 0 with only two bytes of the word fails.
TEST(StatusReplyBinary, JobElement) {
    RunCases({
        {"job word and text",
         BinaryReply({Element(0x01, {0}), Element(0x19, {2, 0x78, 0x56, 0x34, 0x12, 'D', 'o', 'c'})}), true,
         [](const PrinterStatusData& d) {
             // This word is stored low byte first, unlike the rc flags: 78 56 34 12 gives
             // 0x12345678.
             EXPECT_EQ(0x12345678u, d.dwJobWord);
             EXPECT_STREQ("Doc", reinterpret_cast<const char*>(d.bJobText));
         }},
        {"long text is cut and ended",
         BinaryReply({Element(0x01, {0}), Element(0x19, Join({0, 1, 0, 0, 0}, Repeat({'x'}, 40)))}), true,
         [](const PrinterStatusData& d) {
             // Of the 40 characters 32 are kept, and the text must still end in a zero for strlen
             // to stop there.
             EXPECT_EQ(32u, strlen(reinterpret_cast<const char*>(d.bJobText)));
             EXPECT_EQ(1u, d.dwJobWord);
         }},
        {"other kind skipped", BinaryReply({Element(0x01, {0}), Element(0x19, {7})}), true,
         [](const PrinterStatusData& d) { EXPECT_EQ(0u, d.dwJobWord); }},
        {"shorter than its fixed part", BinaryReply({Element(0x01, {0}), Element(0x19, {0, 1, 2})}), false, nullptr},
        {"no kind byte", BinaryReply({Element(0x01, {0}), Element(0x19, {})}), false, nullptr},
    });
}

// The short form is searched for element 0xFE, whose first data byte is the status number, so {22,
// 0} gives 22. Element 0xFF ends the list, and a status element behind it is not found. An element
// claiming more data than is left, such as 5 bytes with only 1 present, fails the search.
TEST(StatusReplyShort, StatusNumber) {
    struct ShortCase {
        const char* name;
        Bytes reply;
        bool found;
        int status;
    };
    const ShortCase cases[] = {
        {"after another element", ShortReply({Element(0x10, {1, 2}), Element(0xFE, {22, 0})}), true, 22},
        {"list ends first", ShortReply({Element(0xFF, {}), Element(0xFE, {22})}), false, 0},
        {"no status element", ShortReply({Element(0x10, {1})}), false, 0},
        {"element past the end", ShortReply({Bytes{0x10, 5, 1}}), false, 0},
        {"status element without data", ShortReply({Element(0xFE, {})}), false, 0},
        {"other header", Bytes{'h', 'b', 'x', 0xFE, 1, 22}, false, 0},
    };
    for (const ShortCase& c : cases) {
        SCOPED_TRACE(c.name);
        GuardedBytes reply(c.reply.data(), c.reply.size());
        // A value that no case expects, to show that a failed search leaves the caller's variable
        // untouched.
        int status = -7;
        EXPECT_EQ(c.found, CStatusInfo::GetShortStatusNo(reply.Data(), reply.Size(), &status) != FALSE);
        EXPECT_EQ(c.found ? c.status : -7, status);
    }
}

// A reply cut at any byte fails, and the parsers read nothing past the cut.
TEST(StatusReplyTruncation, EveryOffsetFails) {
    const Bytes replies[] = {
        FullBinaryReply(),
        TextReply("ST:04;ER:00;IQ:NA64CI;WR:10,41;RC:1F;INK:0102,0304;CA:81;\f"),
    };
    for (const Bytes& full : replies) {
        PrinterStatusData data;
        // The uncut reply has to decode first; otherwise the failures below could come from a
        // malformed sample and would prove nothing about the cuts.
        ASSERT_TRUE(CStatusInfo::ConvertStatusInfo(&data, full.data(), static_cast<int>(full.size())));
        // The cuts run from the empty reply to one byte short of the full one. In the text reply
        // even the last cut removes the form feed, and with it the end mark.
        for (size_t cut = 0; cut < full.size(); ++cut) {
            SCOPED_TRACE(cut);
            GuardedBytes reply(full.data(), cut);
            EXPECT_FALSE(CStatusInfo::ConvertStatusInfo(&data, reply.Data(), reply.Size()));
        }
    }
    // The status element comes last in the list, so no cut leaves a complete one behind.
    const Bytes shortReply = ShortReply({Element(0x10, {1, 2}), Element(0xFE, {22})});
    for (size_t cut = 0; cut < shortReply.size(); ++cut) {
        SCOPED_TRACE(cut);
        GuardedBytes reply(shortReply.data(), cut);
        int status = 0;
        EXPECT_FALSE(CStatusInfo::GetShortStatusNo(reply.Data(), reply.Size(), &status));
    }
}

// The first digit is the high half and both letter cases count, so "aF" gives 0xAF. The two
// failing pairs put the bad character first in one place and then in the other, as each digit has
// to be checked.
TEST(StatusReplyParse, HexPairToByte) {
    BYTE b = 0;
    EXPECT_TRUE(CStatusInfo::HexPairToByte(reinterpret_cast<const BYTE*>("aF"), &b));
    EXPECT_EQ(0xAF, b);
    EXPECT_TRUE(CStatusInfo::HexPairToByte(reinterpret_cast<const BYTE*>("09"), &b));
    EXPECT_EQ(0x09, b);
    EXPECT_FALSE(CStatusInfo::HexPairToByte(reinterpret_cast<const BYTE*>("g0"), &b));
    EXPECT_FALSE(CStatusInfo::HexPairToByte(reinterpret_cast<const BYTE*>("0 "), &b));
}

// A null reply fails even with a positive length, both through ConvertStatusInfo and when a parser
// is called directly. A negative length fails although the bytes themselves are a valid reply.
TEST(StatusReplyParse, NoReply) {
    PrinterStatusData data;
    EXPECT_FALSE(CStatusInfo::ConvertStatusInfo(&data, nullptr, 40));
    EXPECT_FALSE(CStatusInfo::ConvertBinaryStatus(&data, nullptr, 40));
    EXPECT_FALSE(CStatusInfo::ConvertAsciiStatus(&data, nullptr, 40));
    const Bytes reply = TextReply("ST:04;\f");
    EXPECT_FALSE(CStatusInfo::ConvertStatusInfo(&data, reply.data(), -1));
    int status = 0;
    EXPECT_FALSE(CStatusInfo::GetShortStatusNo(nullptr, 10, &status));
}
