// The status model's table walks: status number, ink mask, warning choice, status rows,
// button changes and default rows.
#include <gtest/gtest.h>
#include <initializer_list>
#include "CPrinterStatus.h"
#include "CStatusInfo.h"
#include "ReplyBytes.h"
#include "ResourceFormat.h"
#include "TqApiDefs.h"
#include "ModuleState.h"

using namespace statustest;

namespace {

// Changes the global model settings that the decoder reads, so the value lasts until the next call
// or the fixture's TearDown.
void UseInkColorCount(int iCount) { pModelSettings->InkColorNum = iCount; }

// Builds a decoded record directly, without a reply. Error 0xFF stands for no error, and the lists
// fill the ink levels and warning codes in order. Their lengths are not checked against the
// record's arrays, so callers keep them short.
PrinterStatusData Record(BYTE bStatus, BYTE bError, std::initializer_list<BYTE> inks = {},
                         std::initializer_list<BYTE> warnings = {}) {
    PrinterStatusData data;
    // The counts must start at 0, since the loops below use them as the next index.
    data.Reset();
    data.bStatusCode = bStatus;
    data.bErrorCode = bError;
    for (BYTE bInk : inks) {
        data.bRemainingInk[data.bInkCount++] = bInk;
    }
    for (BYTE bWarning : warnings) {
        data.bWarningCodes[data.bWarningCount++] = bWarning;
    }
    return data;
}

class StatusModel : public ::testing::Test {
protected:
    void SetUp() override { UseInkColorCount(4); }
    // Puts back the count of freshly constructed settings, so later suites in the same process do
    // not inherit a test's value.
    void TearDown() override { UseInkColorCount(CModelSettings().InkColorNum); }

    // An empty reply is passed as null with size 0. An iOverride other than 0 names the status
    // number to use in place of the one the reply would give.
    std::unique_ptr<CPrinterStatus> Build(DWORD dwChannel, const Bytes& reply, int iOverride = 0, DWORD dwNetwork = 0,
                                          BOOL bCommandCapable = FALSE) {
        return m_info.CreateStatusObject(dwChannel, reply.empty() ? nullptr : reply.data(),
                                         static_cast<int>(reply.size()), iOverride, dwNetwork, bCommandCapable);
    }

    CStatusInfo m_info;
};

}  // namespace

// The row numbers in the names are the table's order, and the first matching row wins. Warning
// 0x12 with status 4 therefore gives 20 and not the 1 of plain printing, and a record without
// error but with an unlisted warning ends at 9 instead of idle 21.
TEST_F(StatusModel, StatusNumberRows) {
    struct Case {
        const char* name;
        PrinterStatusData data;
        int status;
    };
    // Error 5 depends on the ink levels: 254 gives 57, 255 gives 25 and 0 gives 2, while ordinary
    // levels, or 253 alone, fall through to 57 again.
    const Case cases[] = {
        {"row 0: idle, no error, no warning", Record(0, 0xFF), 21},
        {"row 1: error 0", Record(0, 0), 14},
        {"row 2", Record(0, 1), 18},
        {"row 3", Record(0, 2), 34},
        {"row 4: paper jam", Record(0, 4), 6},
        {"row 5: ink 2 at 254", Record(0, 5, {50, 50, 254, 255}), 57},
        {"row 6: ink 2 at 255", Record(0, 5, {50, 50, 255, 50}), 25},
        {"row 7: ink 2 empty", Record(0, 5, {50, 50, 0, 50}), 2},
        {"row 8: no ink in such a state", Record(0, 5, {50, 50, 50, 50}), 57},
        {"row 8: cartridge error only", Record(0, 5, {253, 50, 50, 50}), 57},
        {"row 9", Record(0, 6), 5},
        {"row 10", Record(0, 0x10), 31},
        {"row 11", Record(0, 0x12), 30},
        {"row 12", Record(0, 0x29), 63},
        {"row 13: other error", Record(0, 0x77), 9},
        {"row 13: no error but warnings", Record(0, 0xFF, {}, {0x50}), 9},
        {"row 14", Record(8, 0xFF), 19},
        {"row 17: warning 0x12 before status 4", Record(4, 0xFF, {}, {0x12}), 20},
        {"row 22: warning 0x20", Record(3, 0xFF, {}, {0x20}), 32},
        {"row 23", Record(1, 0xFF), 17},
        {"row 24", Record(2, 0xFF), 11},
        {"row 25", Record(3, 0xFF), 11},
        {"row 26: printing", Record(4, 0xFF), 1},
        {"row 27", Record(7, 0xFF), 10},
        {"row 28: anything else", Record(5, 0xFF), 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.status, CStatusInfo::GetStatusNo(&c.data));
    }
}

TEST_F(StatusModel, WarningPriority) {
    // Status 4 makes the chosen warning visible: 0x20 gives 32 and a leading 0x12 gives 20, while
    // a chosen code without a row falls through to printing, 1. {0x41, 0x12} thus gives 1 because
    // 0x41 is preferred and hides 0x12.
    struct Case {
        std::initializer_list<BYTE> warnings;
        int status;
    };
    // Priorities 2, 4, 3, 1 of the high nibble: the first code of the best one is chosen.
    const Case cases[] = {
        {{0x41, 0x20}, 32},                           // 0x20 (priority 2) before 0x41 (priority 4)
        {{0x12, 0x20}, 32},                           // 0x20 before 0x12 (priority 1)
        {{0x41, 0x12}, 1},                            // 0x41 chosen: no warning row, status 4 row
        {{0x35, 0x12}, 1},                            // 0x35 (priority 3) chosen
        {{0x50, 0x12}, 20},                           // 0x12 is the only one with a priority
        {{0x50, 0x61, 0x20}, 32}, {{0x50, 0x61}, 1},  // no priority: the first code, 0x50
        {{0x13, 0x16}, 20},
    };
    for (const Case& c : cases) {
        const PrinterStatusData data = Record(4, 0xFF, {}, c.warnings);
        SCOPED_TRACE(testing::Message() << "first warning 0x" << std::hex << int(data.bWarningCodes[0]));
        EXPECT_EQ(c.status, CStatusInfo::GetStatusNo(&data));
    }
}

TEST_F(StatusModel, InkMaskFollowsTheModelsInkCount) {
    // Each ink gets four bits, the first ink the lowest: level 0 sets 1, 254 sets 2, 255 sets 4
    // and 253 sets 8. The first four levels read from right to left give 0x8421. The record lists
    // ten inks throughout, so the changes below come from the model's count alone.
    const PrinterStatusData data = Record(0, 5, {0, 254, 255, 253, 0, 0, 0, 0, 0, 0});
    UseInkColorCount(4);
    EXPECT_EQ(0x8421u, CStatusInfo::GetInkMask(&data));
    UseInkColorCount(2);
    EXPECT_EQ(0x21u, CStatusInfo::GetInkMask(&data));
    UseInkColorCount(10);
    EXPECT_EQ(0x11118421u, CStatusInfo::GetInkMask(&data));  // eight inks at most
    UseInkColorCount(0);
    EXPECT_EQ(0u, CStatusInfo::GetInkMask(&data));

    // Ink 2 empty counts only while the model has three inks or more.
    const PrinterStatusData empty2 = Record(0, 5, {50, 50, 0, 50});
    // With two inks the empty third one is left out of the mask, so error 5 falls through to 57;
    // with three it counts and gives 2.
    UseInkColorCount(2);
    EXPECT_EQ(57, CStatusInfo::GetStatusNo(&empty2));
    UseInkColorCount(3);
    EXPECT_EQ(2, CStatusInfo::GetStatusNo(&empty2));
}

TEST_F(StatusModel, WarningBits) {
    const PrinterStatusData data = Record(4, 0xFF, {}, {0x10, 0x37, 0x12, 0x41, 0x32});
    // Bits 0, 8, 9 and 29 are set. They fit four bits for each low digit, with 0x1n at bit 4n and
    // 0x3n at 4n + 1: 0x10 is bit 0, 0x12 bit 8, 0x32 bit 9 and 0x37 bit 29. That leaves no bit
    // for 0x41.
    EXPECT_EQ(0x20000301u | 0x200u, CStatusInfo::GetWarningBits(&data));
}

TEST_F(StatusModel, RowSearchAndColorOrder) {
    // The first argument is the table kind and the second the status number, with -1 asking for
    // the kind's default row. The search itself does not fall back: number 14 in kind 2 gives -1,
    // as does the unknown kind 3.
    EXPECT_EQ(0, CStatusInfo::SearchStatusInfo(1, 14));
    EXPECT_EQ(24, CStatusInfo::SearchStatusInfo(1, -1));
    EXPECT_EQ(26, CStatusInfo::SearchStatusInfo(2, -1));
    EXPECT_EQ(28, CStatusInfo::SearchStatusInfo(0, -1));
    EXPECT_EQ(-1, CStatusInfo::SearchStatusInfo(2, 14));
    EXPECT_EQ(-1, CStatusInfo::SearchStatusInfo(3, -1));
    // Code 2 gives 0, the value that the demo reply test treats as an ink without colour.
    EXPECT_EQ(0, CStatusInfo::GetInkColorOrder(2));
    EXPECT_EQ(1, CStatusInfo::GetInkColorOrder(1));
    EXPECT_EQ(5, CStatusInfo::GetInkColorOrder(6));
    EXPECT_EQ(6, CStatusInfo::GetInkColorOrder(7));
}

// Follows one reply to the end: ST:04 becomes status code 4, which selects status number 1, and
// its row supplies the messages, button, class and picture. The real and simple numbers agree with
// it because no override is given.
TEST_F(StatusModel, TextReplyBuildsItsRow) {
    auto status = Build(TQ_CHANNEL_LOCAL, TextReply("ST:04;\f"));
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->IsValid());
    EXPECT_EQ(1, status->GetStatusNo());
    EXPECT_EQ(1, status->GetRealStatusNo());
    EXPECT_EQ(1, status->GetSimpleStatusNo());
    EXPECT_EQ(3504u, status->GetMainMessageId());
    EXPECT_EQ(3004u, status->GetSubMessageId());
    EXPECT_EQ(0u, status->GetSoundId());
    EXPECT_EQ(IDS_NO_COMMAND, status->GetMainButtonId());
    EXPECT_EQ(1, status->GetStatusClass().iStatusClass);
    EXPECT_EQ(511u, status->GetStatusClass().uDisplayCode);
    EXPECT_EQ(759u, status->GetStatusClass().uPictureId);
    PrinterStatusData data;
    ASSERT_TRUE(status->GetStatusBuffer(&data));
    EXPECT_EQ(4, data.bStatusCode);
    TsInfo trouble;
    EXPECT_EQ(TROUBLESHOOT_TYPE_NONE, status->GetTroubleInfo(&trouble));
}

TEST_F(StatusModel, BinaryReplySetsMaskAndWarningBits) {
    // Must be set before Build, because the mask covers only the inks that the model has.
    UseInkColorCount(3);
    // In the 0x0F element the leading 3 is the size of each ink entry, and the last byte of an
    // entry is its level: 50, 'r' and 0. They give the mask digits 0, 2 and 1, hence 0x120. The
    // row for digit 2 stands before the one for an empty ink, so the status is 57 and not 2.
    // Warning 0x11 sets bit 4, 0x10.
    auto status =
        Build(TQ_CHANNEL_LOCAL_STATUS, BinaryReply({Element(0x01, {0}), Element(0x02, {5}), Element(0x04, {0x11}),
                                                    Element(0x0F, {3, 1, 0, 50, 3, 1, 'r', 6, 4, 0})}));
    ASSERT_TRUE(status);
    EXPECT_EQ(57, status->GetStatusNo());
    EXPECT_EQ(3032u, status->GetSubMessageId());
    EXPECT_EQ(2, status->GetStatusClass().iStatusClass);
    const PrinterStatusData& data = status->GetStatusData();
    EXPECT_EQ(0x120u, data.dwInkMask);
    EXPECT_EQ(0x10u, data.dwWarningBits);
}

// A short reply carries a status number in element 0xFE but no printer record, so the object
// exists while IsValid is false. A number without a row becomes -1 and takes default messages.
TEST_F(StatusModel, ShortRepliesAndDefaultRows) {
    auto known = Build(TQ_CHANNEL_HBM, ShortReply({Element(0xFE, {22})}));
    ASSERT_TRUE(known);
    EXPECT_FALSE(known->IsValid());
    EXPECT_EQ(22, known->GetStatusNo());
    EXPECT_EQ(2002u, known->GetSubMessageId());

    auto unknown = Build(TQ_CHANNEL_HBM, ShortReply({Element(0x10, {}), Element(0xFE, {99})}));
    ASSERT_TRUE(unknown);
    EXPECT_EQ(-1, unknown->GetStatusNo());
    EXPECT_EQ(3530u, unknown->GetMainMessageId());
    EXPECT_EQ(2102u, unknown->GetSubMessageId());
    PrinterStatusData data;
    EXPECT_FALSE(unknown->GetStatusBuffer(&data));

    // No object at all results when element 0xFF is present or when the reply lacks the short
    // form's header.
    EXPECT_FALSE(Build(TQ_CHANNEL_HBM, ShortReply({Element(0xFF, {}), Element(0xFE, {22})})));
    EXPECT_FALSE(Build(TQ_CHANNEL_HBM, TextReply("ST:04;\f")));

    // A status number the kind-1 table lacks gives its default row.
    auto fallback = Build(TQ_CHANNEL_LOCAL, TextReply("ST:04;\f"), 77);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(2101u, fallback->GetSubMessageId());
    EXPECT_TRUE(fallback->IsValid());
}

// Separates two outcomes that callers must tell apart: a channel outside the status channels still
// gives an object, marked invalid, while an unparsable reply on a status channel gives none.
TEST_F(StatusModel, NoReplyOrUnknownChannel) {
    auto searching = Build(0, {}, 1000);
    ASSERT_TRUE(searching);
    EXPECT_EQ(1, searching->GetRealStatusNo());
    EXPECT_EQ(1, searching->GetSimpleStatusNo());
    EXPECT_EQ(3527u, searching->GetMainMessageId());
    EXPECT_EQ(2001u, searching->GetSubMessageId());

    // A reply read on a channel that is not a status channel is not parsed.
    auto unlisted = Build(0x12345678, TextReply("ST:04;\f"));
    ASSERT_TRUE(unlisted);
    EXPECT_FALSE(unlisted->IsValid());
    EXPECT_EQ(3528u, unlisted->GetMainMessageId());
    EXPECT_EQ(IDS_NO_COMMAND, unlisted->GetMainButtonId());

    // The closing form feed is missing.
    EXPECT_FALSE(Build(TQ_CHANNEL_LOCAL, TextReply("ST:04;")));  // does not parse
}

// Expects the row's own buttons on the local channel and changed ones elsewhere. Away from it the
// sub button is dropped (0), and main button 1606 survives only with a command-capable printer,
// else it becomes 1601. Button 1605 becomes 1601 in either case, and 1600 stays.
TEST_F(StatusModel, ButtonChanges) {
    struct Case {
        const char* name;
        DWORD channel;
        DWORD network;
        BOOL commandCapable;
        Bytes reply;
        UINT main, sub;
    };
    const Bytes paperJam = TextReply("ST:00;ER:04;\f");  // 1605, no sub button
    const Bytes inkOut = TextReply("ST:00;ER:06;\f");    // 1606 and 1608
    const Bytes printing = TextReply("ST:04;\f");        // 1600, no sub button
    const Case cases[] = {
        {"local channel keeps both", TQ_CHANNEL_LOCAL, 0, FALSE, inkOut, 1606, 1608},
        {"no channel keeps both", 0, 0, FALSE, {}, 1600, 0},
        {"network channel, command-capable", TQ_CHANNEL_NETWORK, 0, TRUE, inkOut, 1606, 0},
        {"network channel, not command-capable", TQ_CHANNEL_NETWORK, 0, FALSE, inkOut, 1601, 0},
        {"1605 becomes 1601 even when command-capable", TQ_CHANNEL_NETWORK, 0, TRUE, paperJam, 1601, 0},
        {"network flag on the local channel", TQ_CHANNEL_LOCAL, kStatusNetworkFlag, TRUE, inkOut, 1606, 0},
        {"another local status channel", TQ_CHANNEL_LOCAL_STATUS2, 0, FALSE, paperJam, 1601, 0},
        {"1600 without sub button stays", TQ_CHANNEL_NETWORK, 0, FALSE, printing, 1600, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a reply there is nothing to derive a status from, so that row uses override
        // 1000, the number of the printer search above.
        auto status = Build(c.channel, c.reply, c.reply.empty() ? 1000 : 0, c.network, c.commandCapable);
        ASSERT_TRUE(status);
        EXPECT_EQ(c.main, status->GetMainButtonId());
        EXPECT_EQ(c.sub, status->GetSubButtonId());
        EXPECT_EQ(c.commandCapable, status->IsCommandCapable());
    }
}

TEST_F(StatusModel, OfflineCancelButtonNeedsAPrinter) {
    // Without a printer to ask about its queue, the sub button stays.
    auto status = Build(TQ_CHANNEL_LOCAL, TextReply("ST:04;\f"), 61);
    ASSERT_TRUE(status);
    EXPECT_EQ(IDS_NO_COMMAND, status->GetMainButtonId());
    EXPECT_EQ(IDS_INK_OFFLINE_CANCEL, status->GetSubButtonId());
    // A printer that does not exist counts as not offline.
    EXPECT_FALSE(CStatusInfo::CheckPrinterOffline(L"No Such Printer 6b"));
}

// Formats from the resource library are used only with exactly the arguments passed.
TEST(ResourceFormat, ConversionsMustMatchTheArguments) {
    struct Case {
        const wchar_t* format;
        const char* kinds;
        bool ok;
    };
    // Count, order and kind must all agree: s takes a plain %s, and d takes %d, %i, %u, %x or %X.
    // %% uses no argument, and a width or precision in digits is allowed. A * is refused because
    // it would take an argument of its own, and %n because it writes through one. %S and %ls are
    // refused although they are string conversions, and so is a lone % at the end.
    const Case cases[] = {
        {L"Replace:\r\n%s", "s", true},
        {L"100%% sure: %s", "s", true},
        {L"%-20.5s", "s", true},
        {L"no conversion", "", true},
        {L"no conversion", "s", false},
        {L"%s and %s", "s", false},
        {L"%d", "s", false},
        {L"%S", "s", false},
        {L"%ls", "s", false},
        {L"%*s", "s", false},
        {L"%n", "", false},
        {L"%s", "", false},
        {L"trailing %", "", false},
        {L"a%sb%dc", "sd", true},
        {L"%x%X%u%i", "dddd", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(std::wstring(c.format)));
        EXPECT_EQ(c.ok, FormatMatches(c.format, c.kinds) != FALSE);
    }
    CWStr text = L"before";
    // The format wants two strings and one is declared, so it is refused before a missing argument
    // could be read, and the old text is cleared.
    EXPECT_FALSE(FormatResourceString(text, L"%s%s", "s", L"x"));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_TRUE(FormatResourceString(text, L"<%s|%d>", "sd", L"x", 7));
    EXPECT_STREQ(L"<x|7>", text);
}
