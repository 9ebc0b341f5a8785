// The parsers of the cartridge replies ("ii" and "IR:"), the data file's cartridge table,
// the logo rules and the nation table.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>
#include <string>

#include "CartridgeReplies.h"
#include "CartridgeTestSupport.h"
#include "DrakDataEntry.h"
#include "DrakShowRule.h"
#include "LogoCheck.h"
#include "NationDialogTable.h"
#include "TestSupport.h"

namespace cartridgetest {
namespace {

using statustest::GuardedBytes;

// Hands the reply over through GuardedBytes with its exact length, so the parser gets no spare
// bytes behind the reply. index picks the record to fill, and the others must stay as they are.
int ParseInto(const Bytes& reply, CartridgeRecords& records, int index = 0) {
    GuardedBytes guarded(reply.data(), reply.size());
    return AnalyzeInfomationData(guarded.Data(), guarded.Size(), &records, index);
}

// The values are hex text, so PDY:0B is 11. Index 3 is used to show that the parser writes to the
// record it was told and not simply to the first.
TEST(InkInfoReply, FullReplyFillsEveryField) {
    CartridgeRecords records;
    ASSERT_EQ(ParseInto(InkInfoReply("ZORVA"), records, 3), 1);
    const CDrakCartridgeInfo& r = records[3];
    EXPECT_EQ(r.bFormatVersion, 1);
    EXPECT_EQ(r.bProductionYear, 11);
    EXPECT_EQ(r.bProductionMonth, 5);
    EXPECT_EQ(r.wIC1, 0x1234);
    EXPECT_EQ(r.wIC2, 0x56);
    EXPECT_EQ(r.bIK1, 1);
    EXPECT_EQ(r.bIK2, 2);
    EXPECT_STREQ(r.strLogo, L"ZORVA");
    // The reply has no field for this one, so it keeps the all-ones value of a record that was not
    // filled.
    EXPECT_EQ(r.wSpare, 0xFFFF);
    EXPECT_EQ(records[0].bFormatVersion, 0xFF);  // other records untouched
}

// A NUL inside the logo field is one more character of the text, not its end: a chip whose
// logo begins with the maker's text is not the maker's.
TEST(InkInfoReply, LogoWithANulKeepsItsWholeLength) {
    // The NUL is added as a single character, because a literal with the NUL inside would end
    // there when converted to a string. The result has 5 + 1 + 3 = 9 characters.
    const std::string logo = std::string(kMakerLogoShortA) + '\0' + "XYZ";
    CartridgeRecords records;
    ASSERT_EQ(ParseInto(InkInfoReply(logo), records), 1);
    const CWStr& strLogo = records[0].strLogo;
    EXPECT_EQ(strLogo.GetLength(), 9);
    // Both sides are built with an explicit length. A comparison of C strings would stop at the
    // NUL and take "ZORVA" for the whole logo.
    EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(strLogo), 9), std::wstring(L"ZORVA\0XYZ", 9));
    EXPECT_FALSE(IsMakerLogoText(strLogo));
    // The same record is used again for each logo, so every parse must replace the earlier text
    // completely.
    ASSERT_EQ(ParseInto(InkInfoReply(std::string(kMakerLogoLongA) + '\0'), records), 1);
    EXPECT_FALSE(IsMakerLogoText(records[0].strLogo)) << "a NUL at the end is a character too";
    ASSERT_EQ(ParseInto(InkInfoReply(kMakerLogoLongA), records), 1);
    EXPECT_TRUE(IsMakerLogoText(records[0].strLogo));
}

struct ReplyCase {
    const char* name;
    std::string body;  // after "@BDC PS\r\n"
    int expected;
};

// A reply is good only when every known field ends in ';' and an end mark, a form feed or 0xFF,
// follows. Anything unknown between the fields is passed over, so new fields do not break the
// parser.
TEST(InkInfoReply, TableOfReplies) {
    const ReplyCase cases[] = {
        {"upper-case tag", "II:02;PDY:0C;\f", 1},
        {"0xFF ends the reply", "ii:01;IK1:07;\xff", 1},
        {"unknown text is skipped byte by byte", "ii:01;XYZ;IK1:07;\f", 1},
        {"wrong tag", "IR:01;PDY:0B;\f", -1},
        {"no ';' after the version", "ii:01:PDY:0B;\f", -1},
        {"no ';' after a value", "ii:01;PDY:0B:\f", -1},
        {"logo without ';'", "ii:01;LOG:ZORVA\f", -1},
        {"no end mark", "ii:01;PDY:0B;", -1},
        {"header only", "", -1},
    };
    for (const ReplyCase& c : cases) {
        CartridgeRecords records;
        EXPECT_EQ(ParseInto(PsReply(c.body), records), c.expected) << c.name;
    }
    CartridgeRecords records;
    const std::string noHeader = "@BDC ST\r\nii:01;\f";
    // The 9 is a marker. A reply with another header must be turned down before the record is
    // touched, not after clearing it.
    records[0].bIK1 = 9;
    EXPECT_EQ(ParseInto(Bytes(noHeader.begin(), noHeader.end()), records), -1);
    EXPECT_EQ(records[0].bIK1, 9);  // left alone
    // Null data, a size of 0 and a null record array each give -1, and so does an index outside 0
    // to 5.
    EXPECT_EQ(AnalyzeInfomationData(nullptr, 5, &records, 0), -1);
    const Bytes good = InkInfoReply("ZORVA");
    EXPECT_EQ(AnalyzeInfomationData(good.data(), 0, &records, 0), -1);
    EXPECT_EQ(AnalyzeInfomationData(good.data(), static_cast<int>(good.size()), nullptr, 0), -1);
    EXPECT_EQ(AnalyzeInfomationData(good.data(), static_cast<int>(good.size()), &records, -1), -1);
    EXPECT_EQ(AnalyzeInfomationData(good.data(), static_cast<int>(good.size()), &records, 6), -1);
}

// The reply breaks off in the middle of IC1. Fields read before that point stay in the record and
// nothing is rolled back, so a caller has to look at the result before using it. The cut field
// itself is not stored and keeps 0xFFFF.
TEST(InkInfoReply, PartialFieldsStayWhenTheReplyFails) {
    CartridgeRecords records;
    EXPECT_EQ(ParseInto(PsReply("ii:01;PDY:0B;PDM:05;IC1:12"), records), -1);
    EXPECT_EQ(records[0].bProductionYear, 11);
    EXPECT_EQ(records[0].bProductionMonth, 5);
    EXPECT_EQ(records[0].wIC1, 0xFFFF);
}

// Each pair of digits is converted separately, and a bad digit ends only its own pair. "1G" gives
// 1 and not 0x10, so "1G34" becomes 0x01 and 0x34, joined to 0x0134.
TEST(InkInfoReply, NonHexDigitEndsTheConversion) {
    CartridgeRecords records;
    ASSERT_EQ(ParseInto(PsReply("ii:1G;IC1:1G34;\f"), records), 1);
    EXPECT_EQ(records[0].bFormatVersion, 1);
    EXPECT_EQ(records[0].wIC1, 0x0134);
}

// Tries every shorter length, down to one byte. The longest cut lacks only the form feed and must
// fail too, since without the end mark the reply may be incomplete.
TEST(InkInfoReply, CutAtEveryOffsetFailsCleanly) {
    const Bytes full = InkInfoReply(kMakerLogoLongA);
    for (size_t n = 1; n < full.size(); ++n) {
        CartridgeRecords records;
        GuardedBytes cut(full.data(), n);
        EXPECT_EQ(AnalyzeInfomationData(cut.Data(), cut.Size(), &records, 0), -1) << n;
    }
}

// The result is 1 for two readable values, 0 for a reply that has its full length but no values to
// use, and -1 for one that is too short or lacks the ';'. Four hex digits make each value. One
// unreadable half is enough to leave both outputs alone, as "0034BUSY" shows.
TEST(InkRemainReply, TableOfReplies) {
    struct Case {
        const char* body;
        int expected;
        DWORD first, second;  // 0xDEAD: left unset
    } const cases[] =
        {
            {"IR:12AB0034;", 1, 0x12AB, 0x34},   {"IR:NAVL0034;", 0, 0xDEAD, 0xDEAD},
            {"IR:0034BUSY;", 0, 0xDEAD, 0xDEAD}, {"ii:12AB0034;", 0, 0xDEAD, 0xDEAD},
            {"IR:12AB0034", -1, 0x12AB, 0x34},   // 20 bytes: no ";", the values are written
            {"IR:12AB0034:", -1, 0x12AB, 0x34},  // written all the same
            {"IR:12AB003", -1, 0xDEAD, 0xDEAD},  {"IR", -1, 0xDEAD, 0xDEAD},
        };
    for (const Case& c : cases) {
        const Bytes reply = PsReply(c.body);
        GuardedBytes guarded(reply.data(), reply.size());
        // 0xDEAD cannot come from any of the replies in the table, so finding it afterwards proves
        // that the output was not written.
        DWORD first = 0xDEAD, second = 0xDEAD;
        EXPECT_EQ(AnalyzeInkRemainReply(guarded.Data(), guarded.Size(), &first, &second), c.expected) << c.body;
        EXPECT_EQ(first, c.first) << c.body;
        EXPECT_EQ(second, c.second) << c.body;
    }
    const Bytes full = PsReply("IR:12AB0034;");
    for (size_t n = 1; n < full.size(); ++n) {
        GuardedBytes cut(full.data(), n);
        DWORD first = 0, second = 0;
        // Only the result 1 is ruled out here. With the closing ';' cut off the outputs are
        // already written, so a caller may trust them only when the result is 1.
        EXPECT_NE(AnalyzeInkRemainReply(cut.Data(), cut.Size(), &first, &second), 1) << n;
    }
    EXPECT_EQ(AnalyzeInkRemainReply(full.data(), 0, nullptr, nullptr), -1);
}

// The data file's "DRAK" section: hex-encoded "IC1,IC2,name" entries.
class DrakDataFile : public ::testing::Test {
protected:
    void SetUp() override { path = dir.File(L"drak.ini"); }
    // Writes the text the way the data file stores it, two hex digits per byte: "9,9" becomes
    // "392C39".
    void Set(const wchar_t* key, const std::string& text) {
        std::wstring hex;
        // Room for two digits and the terminator.
        wchar_t pair[3];
        // unsigned char keeps a byte above 0x7F from being sign-extended, which would print more
        // than two digits.
        for (unsigned char c : text) {
            _snwprintf(pair, 3, L"%02X", c);
            hex += pair;
        }
        WritePrivateProfileStringW(L"DRAK", key, hex.c_str(), path.c_str());
    }
    klvtest::ScopedTempDir dir;
    std::wstring path;
};

// The codes in the file are decimal while the chip's are usually written in hex: 4660 is 0x1234,
// 87 is 0x57 and 86 is 0x56.
TEST_F(DrakDataFile, EntriesDecodeAndMatchByBothCodes) {
    Set(L"BLACK00", "4660,87,KB-BLACK");
    Set(L"BLACK01", "4660,86,KB-PHOTO");
    Set(L"COLOR00", "9,9,KC-CYAN");
    DrakDataEntry entry;
    ASSERT_EQ(GetInfoFileDRAKData(path.c_str(), L"BLACK00", entry), 1);
    EXPECT_EQ(entry.dwIC1, 4660u);
    EXPECT_EQ(entry.dwIC2, 87u);
    EXPECT_STREQ(entry.strName, L"KB-BLACK");
    // A missing key gives 0, which is how the end of a numbered list is recognised.
    EXPECT_EQ(GetInfoFileDRAKData(path.c_str(), L"BLACK05", entry), 0);

    CWStr name;
    UINT type = 0;
    // BLACK00's IC2 does not match: BLACK01 is tried.
    ASSERT_TRUE(FindDrakCartridge(path.c_str(), 0x1234, 0x56, name, type));
    EXPECT_STREQ(name, L"KB-PHOTO");
    // The type is the base identifier plus the number of the entry, so the string resources have
    // to follow in the same order as the entries.
    EXPECT_EQ(type, IDS_DRAK_BLACK_TYPE + 1);
    // No black entry has these codes, so the search goes on to the colour list. Its first entry
    // gives the base identifier itself.
    ASSERT_TRUE(FindDrakCartridge(path.c_str(), 9, 9, name, type));
    EXPECT_EQ(type, IDS_DRAK_COLOR_TYPE);
    EXPECT_FALSE(FindDrakCartridge(path.c_str(), 1, 2, name, type));
}

TEST_F(DrakDataFile, AbsentFirstEntryEndsTheSearchAndOddHexIsEmpty) {
    // The codes match, but BLACK00 is absent. The entries must be numbered from 00 without a gap,
    // or those behind the gap are not found.
    Set(L"BLACK01", "4660,86,NEVER-SEEN");
    CWStr name;
    UINT type = 0;
    EXPECT_FALSE(FindDrakCartridge(path.c_str(), 4660, 86, name, type));
    // Five digits do not make whole bytes. The complete pairs "31" and "32" would read as "12",
    // but the whole value is treated as empty. The key does exist, so the result is still 1 with
    // zero codes.
    WritePrivateProfileStringW(L"DRAK", L"COLOR00", L"3132C", path.c_str());
    DrakDataEntry entry;
    ASSERT_EQ(GetInfoFileDRAKData(path.c_str(), L"COLOR00", entry), 1);
    EXPECT_EQ(entry.dwIC1, 0u);
    EXPECT_EQ(entry.dwIC2, 0u);
    EXPECT_STREQ(entry.strName, L"");
}

TEST(LogoRules, FlagsFromTheLogoWordAndTheSlotMask) {
    SlotFlags flags;
    // Both bytes of the logo word count: 0x01 in the high byte and 0x02 in the low byte together
    // flag slots 0 and 1.
    CheckLOGOflagErr(0x0102, 0x3F, flags);
    EXPECT_EQ(flags, (SlotFlags{1, 1, 0, 0, 0, 0}));
    // The mask limits the flags to the slots in use. 0x05 has bits 0 and 2, so only those slots
    // are flagged although the word names all six.
    CheckLOGOflagErr(0x3F, 0x05, flags);
    EXPECT_EQ(flags, (SlotFlags{1, 0, 1, 0, 0, 0}));
    // Bit 6 belongs to no slot, so nothing may be flagged. The same array is passed each time,
    // which also shows that old flags are cleared.
    CheckLOGOflagErr(-1, 0x40, flags);
    EXPECT_EQ(flags, (SlotFlags{}));
    EXPECT_TRUE(IsMakerLogoText(kMakerLogoShort));
    EXPECT_TRUE(IsMakerLogoText(kMakerLogoLong));
    EXPECT_FALSE(IsMakerLogoText(L"ZORVA "));
    EXPECT_FALSE(IsMakerLogoText(L"ZORV"));
    EXPECT_FALSE(IsMakerLogoText(CWStr(static_cast<LPCWSTR>(nullptr))));
}

// Only the maker's texts themselves count: no character may be added, dropped or changed,
// including characters that a linguistic comparison passes over.
TEST(LogoRules, MakerTextsCountOnlyExactlyAndInFull) {
    const struct {
        const wchar_t* text;
        bool maker;
    } cases[] = {
        {L"ZORVA", true},
        {L"ZORVA-KLV3", true},
        {L"ZORVA\u00AD", false},  // a soft hyphen after the text (byte 0xAD of the chip)
        {L"ZOR\u00ADVA", false},  // a soft hyphen inside
        {L"ZORVA\u0301", false},  // a combining accent
        {L"ZORVA\u200B", false},  // a zero-width space
        {L"ZORVA\u0900", false},  // a sign without weight
        {L"\u200DZORVA", false},  // a zero-width joiner before
        {L"ZORVA-\u00ADKLV3", false},
        {L"Zorva-Klv3", false},
        {L"ZORVA-KLV3\u00AD", false},
        {L"zorva", false},
        {L"ZORVA-KLV", false},
        {L"", false},
    };
    for (const auto& c : cases) {
        // PrintToString writes the invisible characters as escapes. Printed plainly, several of
        // these rows would look the same.
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.text)));
        EXPECT_EQ(c.maker, IsMakerLogoText(c.text) != FALSE);
    }
}

// The whole nation table, row by row: each nation's variant, show rule and help flag, grouped
// by those three values.
TEST(NationTable, EveryNationHasItsVariantRuleAndHelp) {
    struct Group {
        int iVariant, iShowRule, iHelp;
        std::vector<int> geoIds;
    };
    const Group groups[] = {
        {1, 0, 0, {39, 244, 12, 183}},
        {2, 1, 0, {11, 246, 66, 72, 99, 54, 51, 124, 46, 65, 225, 182, 192, 185, 18, 32, 249, 187, 26, 106, 166}},
        {0, 3, 1, {110, 68,  5,     3,   224, 4,   6,   7,     9,   8,   261, 117, 118, 121, 240, 241, 67,  70,
                   73,  71,  14,    164, 176, 89,  57,  197,   87,  49,  86,  100, 196, 59,  98,  136, 93,  88,
                   108, 129, 50,    43,  205, 233, 263, 214,   213, 62,  90,  264, 223, 221, 220, 217, 143, 212,
                   260, 208, 210,   269, 343, 216, 239, 75,    41,  234, 61,  94,  232, 235, 175, 254, 173, 334,
                   177, 17,  253,   184, 109, 77,  306, 81,    84,  35,  245, 38,  28,  29,  21,  191, 25,  19,
                   193, 331, 19618, 149, 156, 157, 163, 15126, 160, 162, 168, 152, 159, 125, 126, 140, 141, 148,
                   145, 142, 200,   147, 204, 146, 139, 198,   203, 242, 69,  209}},
        {1, 2, 1, {134, 122}},
        {3, 3, 1, {154, 45}},
        {1, 3, 1, {151, 104, 237}},
        {2, 3, 1, {113, 111, 40, 215, 42, 227, 178, 190, 23, 201, 34, 37, 251, 167, 27, 165, 138, 7299303}},
    };
    std::map<int, NationDialogRow> expected;
    for (const Group& g : groups) {
        for (int id : g.geoIds) expected[id] = {id, g.iVariant, g.iShowRule, g.iHelp};
    }
    // An identifier entered twice in the groups would overwrite its first entry and make the map
    // smaller, so this checks the expected data before the table is compared with it.
    ASSERT_EQ(expected.size(), 170u);
    size_t rows = 0;
    // The table has no length of its own and ends at the row with -1.
    for (const NationDialogRow* row = NationDialogTable; row->iGeoId != -1; ++row, ++rows) {
        const auto it = expected.find(row->iGeoId);
        // This has to stop the test, because the iterator is used in the next lines.
        ASSERT_NE(it, expected.end()) << "unexpected nation " << row->iGeoId;
        EXPECT_EQ(row->iVariant, it->second.iVariant) << row->iGeoId;
        EXPECT_EQ(row->iShowRule, it->second.iShowRule) << row->iGeoId;
        EXPECT_EQ(row->iHelp, it->second.iHelp) << row->iGeoId;
    }
    // Together with the check for distinct identifiers in the next test, equal counts mean that no
    // nation is missing.
    EXPECT_EQ(rows, expected.size());
}

TEST(NationTable, DistinctGeoIdsAndTheTerminator) {
    std::set<int> ids;
    int rows = 0;
    for (const NationDialogRow* row = NationDialogTable; row->iGeoId != -1; ++row, ++rows) {
        EXPECT_TRUE(ids.insert(row->iGeoId).second) << row->iGeoId;
        EXPECT_GE(row->iVariant, 0);
        EXPECT_LE(row->iVariant, 3);
    }
    EXPECT_EQ(rows, 170);
    EXPECT_EQ(FindNationRow(122).iVariant, 1);
    EXPECT_EQ(FindNationRow(122).iShowRule, 2);
    EXPECT_EQ(FindNationRow(7299303).iVariant, 2);
    EXPECT_EQ(FindNationRow(45).iVariant, 3);
    // An unlisted nation gets the terminating row, so that row is real data: its zeros are the
    // variant, show rule and help flag such a nation is given.
    const NationDialogRow& other = FindNationRow(999);
    EXPECT_EQ(other.iGeoId, -1);
    EXPECT_EQ(other.iVariant + other.iShowRule + other.iHelp, 0);
}

}  // namespace
}  // namespace cartridgetest

namespace cartridgetest {
namespace {

// The weekday and the time stay zero, so the rules under test can rely only on year, month and
// day.
SYSTEMTIME Date(int y, int m, int d) {
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(y);
    t.wMonth = static_cast<WORD>(m);
    t.wDay = static_cast<WORD>(d);
    return t;
}

// The weekly rule needs seven full days: from 3 May, 9 May is six days on and 10 May is seven. The
// pairs across a month or year end fail if only the day numbers are compared: 28 December to 2
// January is five days, to 4 January seven. Without an earlier date both the weekly and the daily
// rule say yes, while the on-change rule and an unknown rule say no.
TEST(ShowRule, WholeDatesAreCompared) {
    struct Case {
        int rule;
        const wchar_t* last;  // null: no DrakLastCheck
        SYSTEMTIME today;
        int expected;
    } const cases[] = {
        {DRAK_RULE_WEEKLY, L"2011,0005,0003", Date(2011, 5, 9), 0},
        {DRAK_RULE_WEEKLY, L"2011,0005,0003", Date(2011, 5, 10), 1},
        {DRAK_RULE_WEEKLY, L"2010,0012,0028", Date(2011, 1, 2), 0},
        {DRAK_RULE_WEEKLY, L"2010,0012,0028", Date(2011, 1, 4), 1},
        {DRAK_RULE_WEEKLY, L"2011,0001,0030", Date(2011, 2, 3), 0},
        {DRAK_RULE_WEEKLY, L"2010,0005,0001", Date(2011, 5, 3), 1},  // a year on, same month
        {DRAK_RULE_WEEKLY, nullptr, Date(2011, 5, 3), 1},
        {DRAK_RULE_DAILY, L"2011,0005,0003", Date(2011, 5, 3), 0},
        {DRAK_RULE_DAILY, L"2011,0005,0003", Date(2011, 5, 4), 1},
        {DRAK_RULE_DAILY, L"2011,0012,0031", Date(2012, 1, 1), 1},
        {DRAK_RULE_DAILY, nullptr, Date(2011, 5, 3), 1},
        {DRAK_RULE_ALWAYS, L"2011,0005,0003", Date(2011, 5, 3), 1},
        {DRAK_RULE_ON_CHANGE, nullptr, Date(2011, 5, 3), 0},
        {7, nullptr, Date(2011, 5, 3), 0},
    };
    for (const Case& c : cases) {
        SYSTEMTIME last{};
        // A null pointer tells CheckShowRule that no earlier check is recorded. A date in the
        // table that did not parse would end up the same way.
        const BOOL bLast = c.last && ParseDrakDate(c.last, last);
        EXPECT_EQ(CheckShowRule(c.rule, bLast ? &last : nullptr, c.today), c.expected)
            << c.rule << " " << (c.last ? "last" : "none") << " " << c.today.wYear << "-" << c.today.wMonth << "-"
            << c.today.wDay;
    }
}

TEST(ShowRule, DateValuesReadAndWritten) {
    SYSTEMTIME date{};
    ASSERT_TRUE(ParseDrakDate(L"2012,0001,0001", date));
    EXPECT_EQ(date.wYear, 2012);
    EXPECT_EQ(date.wMonth, 1);
    EXPECT_EQ(date.wDay, 1);
    // In order: nothing, a missing day, a month above 12, 29 February in a year without one, a
    // part that is no number, and the wrong separator.
    for (const wchar_t* bad : {L"", L"2012,0001", L"2012,13,01", L"2011,0002,0029", L"x,1,1", L"2012;1;1"}) {
        EXPECT_FALSE(ParseDrakDate(bad, date)) << bad;
    }
    EXPECT_FALSE(ParseDrakDate(nullptr, date));
    wchar_t text[32];
    FormatDrakDate(Date(2011, 5, 3), text);
    // Month and day are padded to four digits like the year, and this is the form that
    // ParseDrakDate reads back.
    EXPECT_STREQ(text, L"2011,0005,0003");
}

}  // namespace
}  // namespace cartridgetest
