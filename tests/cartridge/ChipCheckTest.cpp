// The cartridge-chip checks against the printer simulator: the status check's judgement from
// the logo result and RC flags, and the chip check's "ii" exchanges (which slots, in which
// order, resends on a print server) and logo-text verdicts. Without the driver's hidden dialog
// the checks run without a window.
#include <gtest/gtest.h>

#include "CartridgeTestSupport.h"
#include "ChannelTestSupport.h"
#include "DrakIIStatusCheck.h"
#include "DrakStatusCheck.h"

namespace cartridgetest {
namespace {

constexpr wchar_t kChipPrinter[] = L"Chip Printer";

// Each test builds a printer with Apply, runs a check against it and then reads back both the
// check's verdict and the "ii" commands the simulator logged. The log matters as much as the
// verdict, because a wrong slot or an extra resend can still end in the right flags.
class ChipCheck : public channeltest::SimulatorTest {
protected:
    bool Apply(const Bytes& status, const ChipReplies& chips = GenuineChips(), bool network = false) {
        tqsim::PrinterSimulatorScript script;
        AddChipPrinter(script, kChipPrinter, status, chips, network);
        return sim.Apply(script);
    }
    // Expected log when all six chips are asked once. The order is by ink position, so the slot
    // numbers inside the commands run 1, 2, 5, 3, 6, 4.
    std::vector<std::string> AllPositions() const {
        std::vector<std::string> out;
        for (int i = 0; i < 6; ++i) out.push_back(InkInfoCommandHex(i));
        return out;
    }
};

// Mode 1 takes the RC flags as the judgement when the logo result marks all six inks. With logo
// 0x003F and RC 0x05 (bits 0 and 2) only positions 0 and 2 are flagged. A partial logo result
// stands as it is in both modes: 0x0102 has bit 1 in its low byte and bit 0 in its high byte, and
// flags positions 0 and 1.
TEST_F(ChipCheck, StatusCheckJudgesFromLogoResultAndRcFlags) {
    struct Case {
        uint16_t logo, rc;
        int mode;
        SlotFlags flags;
    } const cases[] = {
        {0x0102, 0x3F, 0, {1, 1, 0, 0, 0, 0}}, {0x0102, 0x3F, 1, {1, 1, 0, 0, 0, 0}},
        {0x003F, 0x05, 1, {1, 0, 1, 0, 0, 0}},  // only the RC slots
        {0x003F, 0x00, 1, {1, 1, 1, 1, 1, 1}},  // RC 0: all slots
        {0x003F, 0x05, 0, {1, 1, 1, 1, 1, 1}},  // mode 0 ignores RC
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Apply(SixInkStatus(c.logo, c.rc)));
        // A new check for each case, so no flags of the case before can pass for a result.
        DrakStatusCheck check;
        EXPECT_EQ(check.CheckPrnStatus(kChipPrinter, c.mode), DRAK_OK);
        EXPECT_EQ(check.GetLogoErrors(), c.flags) << c.logo << " " << c.rc << " " << c.mode;
        EXPECT_TRUE(check.IsLogoChecked());
        EXPECT_EQ(check.GetRCFlag(), c.rc);
        EXPECT_EQ(check.GetLogoResult(), c.logo);
    }
}

TEST_F(ChipCheck, StatusCheckFailures) {
    // The logo result and RC flags are present here, so it is the count of four inks that fails
    // the check, and the flags must stay clear.
    ASSERT_TRUE(Apply(FourInkStatus(0x01, 0x3F)));
    DrakStatusCheck fourInks;
    EXPECT_EQ(fourInks.CheckPrnStatus(kChipPrinter, 0), DRAK_ERR_STATUS);
    EXPECT_EQ(fourInks.GetLogoErrors(), SlotFlags{});

    DrakStatusCheck noName;
    EXPECT_EQ(noName.CheckPrnStatus(L"", 0), DRAK_ERR_NO_PRINTER);
    DrakStatusCheck unknown;
    EXPECT_EQ(unknown.CheckPrnStatus(L"Nobody", 0), DRAK_ERR_NO_CHANNEL);

    // Without a logo result the status check leaves every flag clear and reports no verdict.
    ASSERT_TRUE(Apply(SixInkStatus(std::nullopt, std::nullopt)));
    DrakStatusCheck noLogo;
    EXPECT_EQ(noLogo.CheckPrnStatus(kChipPrinter, 1), DRAK_OK);
    EXPECT_FALSE(noLogo.IsLogoChecked());
    // -1 cannot come from a 16-bit reply value, which keeps "not reported" apart from a reported
    // 0.
    EXPECT_EQ(noLogo.GetLogoResult(), -1);
    EXPECT_EQ(noLogo.GetRCFlag(), -1);
}

TEST_F(ChipCheck, DisabledBindingGivesItsCode) {
    tqsim::PrinterSimulatorScript script;
    // The rule has to be in the script before it is applied, so this test builds its own instead
    // of calling Apply.
    script.Rule("TQInitialize", "result -1");
    AddChipPrinter(script, kChipPrinter, SixInkStatus(1, 0), GenuineChips());
    ASSERT_TRUE(sim.Apply(script));
    DrakStatusCheck status;
    EXPECT_EQ(status.CheckPrnStatus(kChipPrinter, 0), DRAK_ERR_DISABLED);
}

TEST_F(ChipCheck, ChipCheckAsksEverySlotInPositionOrder) {
    ChipReplies chips = GenuineChips();
    // Joined as a std::string so that the NUL and the text behind it reach the reply. The flag
    // expected for position 1 shows that the comparison does not stop at the NUL.
    chips.perPosition[1] = InkInfoReply(std::string(kMakerLogoShortA) + '\0' + "XYZ");  // the maker's, a NUL, more
    chips.perPosition[2] = InkInfoReply("OTHER");
    chips.perPosition[4] = InkInfoReply(std::string(kMakerLogoShortA) + " ");  // one character more
    chips.perPosition[5] = InkInfoReply("OTHER", 0);                           // format 0: no logo to judge
    ASSERT_TRUE(Apply(SixInkStatus(std::nullopt, 0), chips));
    DrakIIStatusCheck check(ShortPauses());
    ASSERT_EQ(check.CheckComInkStatus(kChipPrinter, 1, TRUE), DRAK_OK);
    EXPECT_EQ(SentInkInfo(sim), AllPositions());
    EXPECT_EQ(check.GetLogoErrors(), (SlotFlags{0, 1, 1, 0, 1, 0}));
    // Position 5 counts as checked although its format 0 leaves its flag clear: the count tells
    // which replies were readable, not which logos were judged.
    EXPECT_EQ(check.GetCheckedCount(), 6);
    EXPECT_STREQ(check.GetRecords()[2].strLogo, L"OTHER");
}

TEST_F(ChipCheck, RcFlagsChooseTheSlots) {
    ChipReplies chips = GenuineChips();
    chips.perPosition[2] = InkInfoReply("OTHER");
    ASSERT_TRUE(Apply(SixInkStatus(std::nullopt, 0x05), chips));
    DrakIIStatusCheck check(ShortPauses());
    ASSERT_EQ(check.CheckComInkStatus(kChipPrinter, 1, FALSE), DRAK_OK);
    // RC bits number ink positions, not chip slots: 0x05 picks positions 0 and 2, whose commands
    // address slots 1 and 5.
    EXPECT_EQ(SentInkInfo(sim), (std::vector<std::string>{InkInfoCommandHex(0), InkInfoCommandHex(2)}));
    EXPECT_EQ(check.GetLogoErrors(), (SlotFlags{0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(check.GetCheckedCount(), 2);
}

TEST_F(ChipCheck, UnknownRcFlagsWithoutAllowAllSendNothing) {
    ASSERT_TRUE(Apply(SixInkStatus(std::nullopt, std::nullopt)));
    DrakIIStatusCheck check(ShortPauses());
    EXPECT_EQ(check.CheckComInkStatus(kChipPrinter, 1, FALSE), DRAK_ERR_NO_SLOT);
    EXPECT_TRUE(SentInkInfo(sim).empty());
    // RC flags without any of the six slot bits: nothing to ask either.
    ASSERT_TRUE(Apply(SixInkStatus(std::nullopt, 0x40)));
    DrakIIStatusCheck none(ShortPauses());
    EXPECT_EQ(none.CheckComInkStatus(kChipPrinter, 1, FALSE), DRAK_ERR_NO_SLOT);
}

TEST_F(ChipCheck, LocalPrinterDoesNotRepeatAnUnreadableSlot) {
    ChipReplies chips = GenuineChips();
    chips.perPosition[1] = PsReply("ii:01;PDY:0B");  // cut short
    chips.perPosition[3] = PsReply("XX");            // no "ii:" reply
    ASSERT_TRUE(Apply(SixInkStatus(std::nullopt, 0), chips));
    DrakIIStatusCheck check(ShortPauses());
    ASSERT_EQ(check.CheckComInkStatus(kChipPrinter, 0, FALSE), DRAK_OK);
    EXPECT_EQ(SentInkInfo(sim), AllPositions());
    // An unreadable chip is not held to be a foreign one: positions 1 and 3 stay unflagged and are
    // only missing from the count, 6 - 2 = 4.
    EXPECT_EQ(check.GetLogoErrors(), SlotFlags{});
    EXPECT_EQ(check.GetCheckedCount(), 4);
}

TEST_F(ChipCheck, FailedExchangeEndsTheCheck) {
    ChipReplies chips = GenuineChips();
    chips.perPosition[0] = Bytes();  // the printer stays silent: the receive gives nothing
    tqsim::PrinterSimulatorScript script;
    // Only the receive fails, so the status still arrives and the check gets as far as its first
    // "ii" command. Unlike an unreadable reply, a failed exchange stops the check before position
    // 1 is asked.
    AddChipPrinter(script, kChipPrinter, SixInkStatus(std::nullopt, 0), chips).Rule("TQReceive", "result -10");
    ASSERT_TRUE(sim.Apply(script));
    DrakIIStatusCheck check(ShortPauses());
    EXPECT_EQ(check.CheckComInkStatus(kChipPrinter, 0, FALSE), DRAK_ERR_EXCHANGE);
    EXPECT_EQ(SentInkInfo(sim).size(), 1u);
}

TEST_F(ChipCheck, PrintServerResendsAnUnreadableSlotThreeTimes) {
    ChipReplies chips = GenuineChips();
    chips.perPosition[1] = PsReply("ii:01;PDY");
    ASSERT_TRUE(Apply(SixInkStatus(std::nullopt, 0), chips, true));
    DrakIIStatusCheck check(ShortPauses());
    EXPECT_EQ(check.CheckComInkStatus(kChipPrinter, 0, FALSE), DRAK_ERR_UNREADABLE);
    // Position 1 is sent three times in all, the first attempt included. The check then gives up,
    // so positions 2 to 5 are never asked, whereas a local printer would go on with them.
    const std::vector<std::string> expected = {InkInfoCommandHex(0), InkInfoCommandHex(1), InkInfoCommandHex(1),
                                               InkInfoCommandHex(1)};
    EXPECT_EQ(SentInkInfo(sim), expected);
    // The test runs with short pauses, so the default wait between resends is checked on its own
    // here.
    EXPECT_EQ(DrakCheckPauses{}.dwResendMs, 1500u);
}

TEST_F(ChipCheck, PrintServerReadsAllChipsWrapped) {
    ChipReplies chips = GenuineChips();
    chips.perPosition[3] = InkInfoReply("OTHER");
    ASSERT_TRUE(Apply(SixInkStatus(std::nullopt, 0), chips, true));
    DrakIIStatusCheck check(ShortPauses());
    ASSERT_EQ(check.CheckComInkStatus(kChipPrinter, 0, FALSE), DRAK_OK);
    // Each command appears once and in the same form as for a local printer, so readable replies
    // cause no resends on the network channel either.
    EXPECT_EQ(SentInkInfo(sim), AllPositions());
    EXPECT_EQ(check.GetLogoErrors(), (SlotFlags{0, 0, 0, 1, 0, 0}));
    // The status channel and the command channel held the network channel at the same time.
    EXPECT_GE(sim.Calls("TQOpenChannel").size(), 2u);
}

}  // namespace
}  // namespace cartridgetest
