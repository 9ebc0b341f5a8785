// The cartridge information dialog against the printer simulator, with the sample driver's
// resources and data file: the grid filled from six "ii" replies, the placeholder of a
// malformed row, the verdicts of both modes, and the channel closed when the dialog closes.
#include <gtest/gtest.h>

#include <optional>

#include "CInkInfoDlg.h"
#include "CartridgeTestSupport.h"
#include "ChannelTestSupport.h"
#include "DialogDriver.h"
#include "ModuleState.h"
#include "Screenshot.h"

namespace cartridgetest {
namespace {

constexpr wchar_t kInfoPrinter[] = L"Info Printer";

class InkInfoDialog : public channeltest::SimulatorTest {
protected:
    void SetUp() override {
        SimulatorTest::SetUp();
        // Lent after the fixture's fresh module state.
        resources.emplace();
        ASSERT_TRUE(resources->Ok());
    }
    std::wstring Text(UINT id) const {
        wchar_t text[128] = {};
        LoadStringW(resources->Resource(), id, text, 128);
        return text;
    }
    // Runs the dialog until all six rows are asked; check looks at the filled dialog.
    int RunFilled(CInkInfoDlg& dlg, const WORD* codes, const std::function<void(klvtest::DialogDriver&, HWND)>& check,
                  DWORD flagWord = static_cast<DWORD>(-1)) {
        klvtest::DialogDriver driver(30000);
        return driver.Run(
            [&] {
                return flagWord == static_cast<DWORD>(-1)
                           ? dlg.DoModal(LentDriverResources::DataFile().c_str(), kInfoPrinter, codes)
                           : dlg.DoModal(LentDriverResources::DataFile().c_str(), kInfoPrinter, codes, flagWord);
            },
            [&](klvtest::DialogDriver& d) {
                HWND hDlg = d.WaitForDialog();
                ASSERT_NE(hDlg, nullptr);
                ASSERT_TRUE(PumpUntil([&] { return !d.ItemText(hDlg, CInkInfoDlg::CellId(5, 3)).empty(); }, 15000));
                check(d, hDlg);
                klvtest::DialogDriver::PressButton(hDlg, IDCANCEL);
            });
    }

    // Runs the dialog without cartridge codes; check looks at it as it opened and closes it.
    static int RunOpened(CInkInfoDlg& dlg, const std::function<void(klvtest::DialogDriver&, HWND)>& check) {
        klvtest::DialogDriver driver(15000);
        return driver.Run([&] { return dlg.DoModal(LentDriverResources::DataFile().c_str(), kInfoPrinter, nullptr); },
                          [&](klvtest::DialogDriver& d) {
                              HWND hDlg = d.WaitForDialog();
                              ASSERT_NE(hDlg, nullptr);
                              check(d, hDlg);
                          });
    }

    std::optional<LentDriverResources> resources;
};

TEST_F(InkInfoDialog, GridFillsFromTheChipsAndAMalformedRowShowsThePlaceholder) {
    ChipReplies chips = GenuineChips();
    chips.perPosition[0] = InkInfoReply(kMakerLogoShortA, 1, 4660, 86);  // BLACK01
    chips.perPosition[1] = InkInfoReply("COPYINK", 1, 4662, 86);         // COLOR01, a foreign logo
    chips.perPosition[2] = PsReply("ii:01;PDY:0B");                      // malformed
    chips.perPosition[3] = InkInfoReply(kMakerLogoLongA, 1, 1, 2);       // in no table
    tqsim::PrinterSimulatorScript script;
    AddChipPrinter(script, kInfoPrinter, SixInkStatus(0, 0), chips);
    ASSERT_TRUE(sim.Apply(script));
    const WORD codes[6] = {1, 3, 6, 4, 7, 5};
    CInkInfoDlg dlg(nullptr, ShortPauses().command);
    const int result = RunFilled(dlg, codes, [&](klvtest::DialogDriver& d, HWND hDlg) {
        EXPECT_EQ(d.ItemText(hDlg, CInkInfoDlg::CellId(0, 0)), L"11/05");
        EXPECT_EQ(d.ItemText(hDlg, CInkInfoDlg::CellId(0, 1)), L"KSI-BK10");
        EXPECT_EQ(d.ItemText(hDlg, CInkInfoDlg::CellId(0, 2)), Text(30781));
        EXPECT_EQ(d.ItemText(hDlg, CInkInfoDlg::CellId(0, 3)), Text(30692));
        EXPECT_EQ(d.ItemText(hDlg, CInkInfoDlg::CellId(1, 1)), L"KSI-MA10" + Text(30696));  // '@' in the name
        EXPECT_EQ(d.ItemText(hDlg, CInkInfoDlg::CellId(1, 2)), Text(30801));
        EXPECT_EQ(d.ItemText(hDlg, CInkInfoDlg::CellId(1, 3)), L"COPYINK");
        for (int column = 0; column < 4; ++column) {
            EXPECT_EQ(d.ItemText(hDlg, CInkInfoDlg::CellId(2, column)), Text(30690)) << column;
        }
        EXPECT_EQ(d.ItemText(hDlg, CInkInfoDlg::CellId(3, 1)), Text(30690));
        EXPECT_EQ(d.ItemText(hDlg, CInkInfoDlg::CellId(3, 3)), Text(30692));
        HICON icon = reinterpret_cast<HICON>(SendDlgItemMessageW(hDlg, CInkInfoDlg::kFirstIconId, STM_GETICON, 0, 0));
        EXPECT_NE(icon, nullptr);
        klvtest::SaveScreenshot(L"cartridge_information.png", hDlg);
    });
    EXPECT_EQ(result, 2);
    std::vector<std::string> expected;
    for (int i = 0; i < 6; ++i) expected.push_back(InkInfoCommandHex(i));
    EXPECT_EQ(SentInkInfo(sim), expected);
    // The channel is closed when the dialog closes: receive cancelled, then closed.
    const std::vector<tqsim::SimCall> calls = sim.Calls();
    int cancel = -1, close = -1;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].entry == "TQReceiveCancel") cancel = static_cast<int>(i);
        if (calls[i].entry == "TQCloseChannel") close = static_cast<int>(i);
    }
    EXPECT_GE(cancel, 0);
    EXPECT_GT(close, cancel);
}

TEST_F(InkInfoDialog, FlagWordDecidesTheVerdicts) {
    tqsim::PrinterSimulatorScript script;
    AddChipPrinter(script, kInfoPrinter, SixInkStatus(0, 0), GenuineChips());
    ASSERT_TRUE(sim.Apply(script));
    CInkInfoDlg dlg(nullptr, ShortPauses().command);
    RunFilled(
        dlg, nullptr,
        [&](klvtest::DialogDriver& d, HWND hDlg) {
            // Bits 0 and 9 (row 1 from the second byte).
            EXPECT_EQ(d.ItemText(hDlg, CInkInfoDlg::CellId(0, 3)), Text(30694));
            EXPECT_EQ(d.ItemText(hDlg, CInkInfoDlg::CellId(1, 3)), Text(30694));
            EXPECT_EQ(d.ItemText(hDlg, CInkInfoDlg::CellId(2, 3)), Text(30692));
        },
        0x0201);
}

TEST_F(InkInfoDialog, IconsFollowTheCodesOfTheNextStatusAfterOneWithout) {
    tqsim::PrinterSimulatorScript script;
    AddChipPrinter(script, kInfoPrinter, SixInkStatus(0, 0), GenuineChips());
    ASSERT_TRUE(sim.Apply(script));
    const WORD first[6] = {1, 3, 6, 4, 7, 5};
    const WORD next[6] = {4, 6, 3, 1, 5, 7};
    CInkInfoDlg dlg(nullptr, ShortPauses().command);
    RunFilled(dlg, first, [&](klvtest::DialogDriver& d, HWND hDlg) {
        auto icon = [&](int row) {
            return reinterpret_cast<HICON>(
                SendDlgItemMessageW(hDlg, CInkInfoDlg::kFirstIconId + row, STM_GETICON, 0, 0));
        };
        auto iconOf = [](WORD id) { return LoadIconW(GetBitmapModuleHandle(), MAKEINTRESOURCEW(id)); };
        ASSERT_EQ(icon(0), iconOf(779));  // code 1
        // The status window hands over a status without cartridge data, then one with new codes.
        int withoutCodes = -1, withCodes = -1;
        d.OnUiThread([&] {
            withoutCodes = dlg.SetInkIcon(nullptr);
            withCodes = dlg.SetInkIcon(next);
        });
        ASSERT_TRUE(d.Flush());
        EXPECT_EQ(withoutCodes, 0);
        EXPECT_EQ(withCodes, 1);
        EXPECT_EQ(icon(0), iconOf(782));  // code 4
        EXPECT_EQ(icon(3), iconOf(779));  // code 1
        klvtest::SaveScreenshot(L"cartridge_information_new_codes.png", hDlg);
    });
}

TEST_F(InkInfoDialog, NoChannelShowsThePlaceholderEverywhere) {
    tqsim::PrinterSimulatorScript script;
    script.Printer(kInfoPrinter).DeviceId(kDeviceId).Channel(0x10010003, 4);  // no command channel
    ASSERT_TRUE(sim.Apply(script));
    CInkInfoDlg dlg(nullptr, ShortPauses().command);
    const int result = RunOpened(dlg, [&](klvtest::DialogDriver& d, HWND hDlg) {
        EXPECT_EQ(d.ItemText(hDlg, CInkInfoDlg::CellId(5, 2)), Text(30690));
        EXPECT_TRUE(dlg.IsRunning());
        // A notice that no exchange sent is ignored.
        PostMessageW(hDlg, WM_TQSENDREV, 0, 5);
        d.Flush();
        d.OnUiThread([&] { dlg.Close(); });
    });
    EXPECT_EQ(result, 2);
    EXPECT_FALSE(dlg.IsRunning());
    EXPECT_TRUE(SentInkInfo(sim).empty());
}

// A printer behind a print server is asked on the network channel, each command wrapped in an
// SNMP request, once the print server has answered a status request.
TEST_F(InkInfoDialog, PrintServerIsAskedOnTheNetworkChannel) {
    ChipReplies chips = GenuineChips();
    chips.perPosition[4] = InkInfoReply("OTHER", 1, 4663, 86);  // COLOR02, a foreign logo
    tqsim::PrinterSimulatorScript script;
    AddChipPrinter(script, kInfoPrinter, SixInkStatus(0, 0), chips, true);
    ASSERT_TRUE(sim.Apply(script));
    CInkInfoDlg dlg(nullptr, ShortPauses().command);
    const int result = RunFilled(dlg, nullptr, [&](klvtest::DialogDriver& d, HWND hDlg) {
        EXPECT_EQ(d.ItemText(hDlg, CInkInfoDlg::CellId(4, 1)), L"KSI-YE10");
        EXPECT_EQ(d.ItemText(hDlg, CInkInfoDlg::CellId(4, 3)), L"OTHER");
        EXPECT_EQ(d.ItemText(hDlg, CInkInfoDlg::CellId(5, 3)), Text(30692));
    });
    EXPECT_EQ(result, 2);
    std::vector<std::string> expected;
    for (int i = 0; i < 6; ++i) expected.push_back(InkInfoCommandHex(i));
    EXPECT_EQ(SentInkInfo(sim), expected);
    const std::vector<tqsim::SimCall> opened = sim.Calls("TQOpenChannel");
    ASSERT_FALSE(opened.empty());
    for (const tqsim::SimCall& call : opened) EXPECT_EQ(call.Number("channel"), 4);
}

// A print server that does not answer its status request: nothing is sent to the cartridges.
TEST_F(InkInfoDialog, SilentPrintServerShowsThePlaceholderEverywhere) {
    tqsim::PrinterSimulatorScript script;
    AddChipPrinter(script, kInfoPrinter, SixInkStatus(0, 0), GenuineChips(), true).Rule("TQReceive", "result -10");
    ASSERT_TRUE(sim.Apply(script));
    CInkInfoDlg dlg(nullptr, ShortPauses().command);
    const int result = RunOpened(dlg, [&](klvtest::DialogDriver& d, HWND hDlg) {
        for (int row = 0; row < 6; ++row) EXPECT_EQ(d.ItemText(hDlg, CInkInfoDlg::CellId(row, 3)), Text(30690)) << row;
        klvtest::DialogDriver::PressButton(hDlg, IDCANCEL);
    });
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(SentInkInfo(sim).empty());
    EXPECT_FALSE(sim.Calls("TQSend").empty()) << "the print server was not asked";
}

}  // namespace
}  // namespace cartridgetest
