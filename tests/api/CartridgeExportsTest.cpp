// The one-shot status exports and the genuine-cartridge exports of the built library, against
// the printer simulator and the sample driver's resources: the 60-byte answer and its code, the
// buffer-size protocol, the failure codes of the status and chip reads, the exact "ii" sends,
// and the warning dialog chosen by the user's nation.
#include <windows.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CartridgeTestSupport.h"
#include "DialogDriver.h"
#include "HostQuit.h"
#include "KlvCoreFixture.h"
#include "Screenshot.h"

namespace apitest {
namespace {

using cartridgetest::Bytes;
using cartridgetest::ChipReplies;
using PFN_PrCheckGenuineCartridgeW = int(WINAPI*)(LPCWSTR, ULONGLONG*, BYTE*, DWORD*);
using PFN_PrCheckGenuineCartridgeA = int(WINAPI*)(LPCSTR, ULONGLONG*, BYTE*, DWORD*);
using PFN_PrGetPrinterStatus = int(WINAPI*)(LPCSTR, HGLOBAL*);
using PFN_PrGetPrinterStatus2 = int(WINAPI*)(LPCWSTR, HGLOBAL*, BYTE*);
using PFN_PrReleasePrinterStatus = void(WINAPI*)(HGLOBAL);

// Control IDs of the warning dialog. The ink lines and the extra lines are runs counted up from
// their first ID, so the second ink line is 32901 and the fourth extra line is 32115.
constexpr int kWarnTitle = 32110;
constexpr int kWarnConfirm = 32102;
constexpr int kWarnHelp = 32103;
constexpr int kWarnHowToBuy = 32104;
constexpr int kWarnFirstInk = 32900;
constexpr int kWarnFirstExtra = 32112;

// One call's inputs and outputs. The starting values are markers: a code still at 0xDEADBEEF was
// not written by the call, and a zeroed buffer lets a test see whether records arrived. The buffer
// holds 64 bytes, so it stays large enough for the 60 bytes the export asks for.
struct Answer {
    int result = -1000;
    ULONGLONG code = 0xDEADBEEFull;
    BYTE buffer[64] = {};
    DWORD size = 60;
};

// Each test describes one simulated printer with Apply, then calls the exports by pointer and
// compares the answer, the buffer and the simulator's call log. Check serves the paths that show
// no dialog; CheckWithWarning serves those where the call returns only after the warning has been
// answered.
class CartridgeExports : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so no test calls through a null
    // export pointer. The nation starts at 999, a value without a variant of its own; tests that
    // need another one set it before the check.
    void SetUp() override {
        ASSERT_TRUE(printer.Ok());
        ASSERT_NE(core.Module(), nullptr);
        ASSERT_NE(checkW, nullptr);
        ASSERT_NE(checkA, nullptr);
        ASSERT_NE(getStatus, nullptr);
        ASSERT_NE(getStatus2, nullptr);
        ASSERT_NE(release, nullptr);
        nation.SetString(L"999");
    }

    // Replaces the simulator's script with one chip printer under the fixture's printer name.
    // Returns false when the simulator does not take the script, so callers wrap it in
    // ASSERT_TRUE.
    bool Apply(const Bytes& status, const ChipReplies& chips = cartridgetest::GenuineChips(), bool network = false,
               const std::function<void(tqsim::SimulatedPrinter&)>& change = nullptr) {
        tqsim::PrinterSimulatorScript script;
        tqsim::SimulatedPrinter& p = cartridgetest::AddChipPrinter(script, printer.Name(), status, chips, network);
        p.DeviceId(kDeviceId);
        // Runs after the default device ID is set, so a test's own DeviceId takes its place. An
        // empty function means no change.
        if (change) change(p);
        if (!sim.Apply(script)) return false;
        // Clears the log after the script is in force, so that later counts of sends hold only
        // what the test's own calls caused.
        sim.ClearLog();
        return true;
    }
    // The size goes in and comes back through the same field: Check(59) returns with size 60. It
    // must not exceed the 64 bytes of the buffer.
    Answer Check(DWORD size = 60) {
        Answer a;
        a.size = size;
        a.result = checkW(printer.Name().c_str(), &a.code, a.buffer, &a.size);
        return a;
    }
    // Runs the check with the warning shown; drive gets the warning dialog.
    Answer CheckWithWarning(const std::function<void(klvtest::DialogDriver&, HWND)>& drive) {
        Answer a;
        klvtest::DialogDriver driver(20000);
        // The first function makes the blocking call and the second works the dialog. The result
        // is stored through the capture, because the code, buffer and size are needed along with
        // it. The ASSERT inside the second function leaves only that function, not the test, so
        // tests check the result again afterwards.
        driver.Run([&] { return a.result = checkW(printer.Name().c_str(), &a.code, a.buffer, &a.size); },
                   [&](klvtest::DialogDriver& d) {
                       HWND hDlg = d.WaitForDialog(nullptr, 10000);
                       ASSERT_NE(hDlg, nullptr);
                       drive(d, hDlg);
                   });
        return a;
    }
    // Reads the error of one ink record. The answer is a 4-byte count, an 8-byte pointer and six
    // 8-byte records, 12 + 6 * 8 = 60 bytes; the error fills a record's last four. For slot 1 that
    // is offset 12 + 8 + 4 = 24. The slot must be 0 to 5.
    static DWORD LogoError(const Answer& a, int slot) {
        DWORD value;
        memcpy(&value, a.buffer + 12 + 8 * slot + 4, 4);
        return value;
    }

    tqsim::ScopedPrinterSimulator sim;
    SessionPrinter printer{L"KLV Cartridge Printer"};
    KlvCore core;
    klvtest::ScopedRegValue nation{HKEY_CURRENT_USER, L"Software\\Zorva\\KLV3\\Debug", L"Debug_Nation"};
    // These initialisers call into core, and members are built in the order they are declared, so
    // core has to stay above them.
    PFN_PrCheckGenuineCartridgeW checkW = core.Get<PFN_PrCheckGenuineCartridgeW>("PrCheckGenuineCartridgeW");
    PFN_PrCheckGenuineCartridgeA checkA = core.Get<PFN_PrCheckGenuineCartridgeA>("PrCheckGenuineCartridgeA");
    PFN_PrGetPrinterStatus getStatus = core.Get<PFN_PrGetPrinterStatus>("PrGetPrinterStatus");
    PFN_PrGetPrinterStatus2 getStatus2 = core.Get<PFN_PrGetPrinterStatus2>("PrGetPrinterStatus2");
    PFN_PrReleasePrinterStatus release = core.Get<PFN_PrReleasePrinterStatus>("PrReleasePrinterStatus");
};

// MAKEINTRESOURCEA passes the ordinal in place of a name, and both lookups must find the same
// address. Two failed lookups would also compare equal, but SetUp has already required all five of
// these names to be present.
TEST_F(CartridgeExports, OrdinalsFollowTheNames) {
    const struct {
        const char* name;
        WORD ordinal;
    } exports[] = {{"PrCheckGenuineCartridgeA", 1},
                   {"PrCheckGenuineCartridgeW", 2},
                   {"PrGetPrinterStatus", 9},
                   {"PrGetPrinterStatus2", 10},
                   {"PrReleasePrinterStatus", 19}};
    for (const auto& e : exports) {
        EXPECT_EQ(GetProcAddress(core.Module(), e.name), GetProcAddress(core.Module(), MAKEINTRESOURCEA(e.ordinal)))
            << e.name;
    }
}

TEST_F(CartridgeExports, ShortBufferAsksForSixtyBytes) {
    ASSERT_TRUE(Apply(cartridgetest::SixInkStatus(0, 0x3F)));
    ULONGLONG code = 0;
    // Asking with size 0 and no buffer is how a caller learns the size. The call leaves 60 here,
    // so the empty-name and null-name calls below are refused for the name and not for the size.
    DWORD size = 0;
    EXPECT_EQ(checkW(printer.Name().c_str(), &code, nullptr, &size), -62);
    EXPECT_EQ(size, 60u);
    // One byte below the limit: the size is corrected to 60, while the code keeps its marker.
    Answer a = Check(59);
    EXPECT_EQ(a.result, -62);
    EXPECT_EQ(a.size, 60u);
    EXPECT_EQ(a.code, 0xDEADBEEFull);
    EXPECT_EQ(checkW(printer.Name().c_str(), &code, a.buffer, nullptr), -51);
    EXPECT_EQ(checkW(L"", &code, a.buffer, &size), -50);
    EXPECT_EQ(checkW(nullptr, &code, a.buffer, &size), -50);
}

TEST_F(CartridgeExports, GenuineCartridgesGiveTheExactAnswer) {
    ASSERT_TRUE(Apply(cartridgetest::SixInkStatus(0, 0x3F)));
    Answer a = Check();
    ASSERT_EQ(a.result, 0);
    // The high 32 bits carry the answer and the low 32 bits the logo error.
    EXPECT_EQ(a.code, 0x100000000ull);  // answer 1, no logo error
    DWORD count;
    ULONGLONG first;
    // Copied with memcpy because the pointer field sits at offset 4, which is not a multiple of
    // its 8 bytes. It points at the first record, inside the caller's own buffer.
    memcpy(&count, a.buffer, 4);
    memcpy(&first, a.buffer + 4, 8);
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(first, reinterpret_cast<ULONGLONG>(a.buffer + 12));
    // The cartridge and colour codes of the six inks: 1/0, 3/1, 6/4, 4/2, 7/5, 5/3.
    const BYTE expected[6][2] = {{1, 0}, {3, 1}, {6, 4}, {4, 2}, {7, 5}, {5, 3}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(a.buffer[12 + 8 * i], expected[i][0]) << i;
        EXPECT_EQ(a.buffer[13 + 8 * i], expected[i][1]) << i;
        // The OR is zero only when both filler bytes of the record are zero.
        EXPECT_EQ(a.buffer[14 + 8 * i] | a.buffer[15 + 8 * i], 0) << i;
        EXPECT_EQ(LogoError(a, i), 0u) << i;
    }
    EXPECT_TRUE(sim.Calls("TQSend").empty()) << "the status's logo result answers without chip reads";
}

TEST_F(CartridgeExports, StatusOnlyReadWithVerdictShowsNothing) {
    // Bit n of the logo result flags slot n; bit 1 is set here, so slot 1 is flagged.
    ASSERT_TRUE(Apply(cartridgetest::SixInkStatus(0x0102, 0x3F)));
    HGLOBAL block = nullptr;
    // Starts at a value that is neither 1 nor 2, so a verdict left unwritten fails the comparison.
    BYTE verdict = 0xEE;
    const int length = getStatus2(printer.Name().c_str(), &block, &verdict);
    ASSERT_GT(length, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(verdict, 1);  // some cartridge is not the maker's; no dialog was shown
    release(block);
    ASSERT_TRUE(Apply(cartridgetest::SixInkStatus(0, 0x3F)));
    EXPECT_GT(getStatus2(printer.Name().c_str(), &block, &verdict), 0);
    EXPECT_EQ(verdict, 2);
    release(block);
    // Without a verdict pointer only the status is read.
    sim.ClearLog();
    EXPECT_GT(getStatus2(printer.Name().c_str(), &block, nullptr), 0);
    release(block);
    // Releasing a null handle has to be harmless; the failure cases of OneShotStatusReadCodes rely
    // on this as well.
    release(nullptr);
}

TEST_F(CartridgeExports, ChipReadsAskEverySlotWhenTheStatusHasNoLogo) {
    ChipReplies chips = cartridgetest::GenuineChips();
    // Slot 4 answers, but with a foreign reply. Slot 5 must still be asked, so the expected list
    // holds all six commands in slot order: a foreign cartridge does not end the round.
    chips.perPosition[4] = cartridgetest::InkInfoReply("COPY");
    ASSERT_TRUE(Apply(cartridgetest::SixInkStatus(std::nullopt, 0), chips));
    HGLOBAL block = nullptr;
    BYTE verdict = 0;
    ASSERT_GT(getStatus2(printer.Name().c_str(), &block, &verdict), 0);
    release(block);
    EXPECT_EQ(verdict, 1);
    std::vector<std::string> expected;
    for (int i = 0; i < 6; ++i) expected.push_back(cartridgetest::InkInfoCommandHex(i));
    EXPECT_EQ(cartridgetest::SentInkInfo(sim), expected);
}

// The binding keeps a printer's device ID while the library stays loaded: this test's first
// call is the one that reads it.
TEST_F(CartridgeExports, AnotherModelIsRefused) {
    ASSERT_TRUE(Apply(cartridgetest::SixInkStatus(0, 0x3F), cartridgetest::GenuineChips(), false,
                      [](tqsim::SimulatedPrinter& p) { p.DeviceId("MFG:Zorva;MDL:KSI-999;"); }));
    Answer a = Check();
    // The check reports another model as plain -1, whereas PrGetPrinterStatus has its own code for
    // it, -57.
    EXPECT_EQ(a.result, -1);
    EXPECT_EQ(a.code, 0xDEADBEEFull);
}

TEST_F(CartridgeExports, FailuresOfTheReads) {
    // One printer setup and the code the check must return for it. A null change leaves the
    // printer as Apply builds it.
    struct Case {
        const char* name;
        Bytes status;
        ChipReplies chips;
        bool network;
        std::function<void(tqsim::SimulatedPrinter&)> change;
        int expected;
    };
    ChipReplies badChip = cartridgetest::GenuineChips();
    badChip.perPosition[0] = cartridgetest::PsReply("ii:01;PD");
    // The mask 0x3F has bits 0 to 5 set, one for each of six inks; 0x40 has only bit 6, so none of
    // the six slots is present. The last two cases leave the logo result out, which sends the
    // check to the chips, and both ways of failing there end in -65.
    const Case cases[] = {
        {"four inks", cartridgetest::FourInkStatus(0, 0x3F), cartridgetest::GenuineChips(), false, nullptr, -63},
        {"no slot in RC", cartridgetest::SixInkStatus(0, 0x40), cartridgetest::GenuineChips(), false, nullptr, -64},
        {"chip exchange fails", cartridgetest::SixInkStatus(std::nullopt, 0), cartridgetest::GenuineChips(), false,
         [](tqsim::SimulatedPrinter& p) { p.Rule("TQReceive", "result -10"); }, -65},
        {"chip unreadable on a print server", cartridgetest::SixInkStatus(std::nullopt, 0), badChip, true, nullptr,
         -65},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Apply(c.status, c.chips, c.network, c.change));
        Answer a = Check();
        EXPECT_EQ(a.result, c.expected);
        EXPECT_EQ(a.code, 0xDEADBEEFull);
    }
    // The print server was asked three times for the unreadable slot (1.5 s apart).
    ASSERT_TRUE(Apply(cartridgetest::SixInkStatus(std::nullopt, 0), badChip, true));
    EXPECT_EQ(Check().result, -65);
    // Three sends for slot 0 and none for slots 1 to 5: unlike a foreign cartridge, an unreadable
    // one ends the round. The case is run again after the loop so that this count does not depend
    // on which case came last.
    EXPECT_EQ(cartridgetest::SentInkInfo(sim), std::vector<std::string>(3, cartridgetest::InkInfoCommandHex(0)));
}

TEST_F(CartridgeExports, OneShotStatusReadCodes) {
    ASSERT_TRUE(Apply(cartridgetest::SixInkStatus(0, 0x3F)));
    // Narrows the name character by character, which is right only because the fixture's printer
    // name is plain ASCII.
    const std::string name(printer.Name().begin(), printer.Name().end());
    HGLOBAL block = nullptr;
    const int length = getStatus(name.c_str(), &block);
    // The return value is the block's length in bytes. The caller owns the block and gives it back
    // with release, after undoing its own GlobalLock.
    ASSERT_EQ(length, static_cast<int>(cartridgetest::SixInkStatus(0, 0x3F).size()));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(memcmp(GlobalLock(block), cartridgetest::SixInkStatus(0, 0x3F).data(), length), 0);
    GlobalUnlock(block);
    release(block);

    EXPECT_EQ(getStatus(nullptr, &block), -50);
    EXPECT_EQ(getStatus("", &block), -50);
    EXPECT_EQ(getStatus(name.c_str(), nullptr), -51);
    // Two kinds of code appear here. The library gives its own -57, -56 and -99 for a wrong model,
    // an absurd size and a fault, while the simulator's -7 and -3 come back unchanged.
    const struct {
        const char* name;
        std::function<void(tqsim::SimulatedPrinter&)> change;
        int expected;
    } cases[] = {
        {"another model", [](tqsim::SimulatedPrinter& p) { p.DeviceId("MDL:KSI-999;"); }, -57},
        {"unbelievable size",
         [](tqsim::SimulatedPrinter& p) { p.Rule("TQGetStatus.query", "result -4 size 2000000000"); }, -56},
        {"fault in the read", [](tqsim::SimulatedPrinter& p) { p.Rule("TQGetStatus.read", "access"); }, -99},
        {"open refused", [](tqsim::SimulatedPrinter& p) { p.Rule("TQOpenChannel", "result -7"); }, -7},
        {"second read fails", [](tqsim::SimulatedPrinter& p) { p.Rule("TQGetStatus.read", "result -3"); }, -3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Apply(cartridgetest::SixInkStatus(0, 0x3F), cartridgetest::GenuineChips(), false, c.change));
        // A non-null start value proves that a failed read sets the handle to null itself, so a
        // caller can pass it to release whatever the result was.
        block = reinterpret_cast<HGLOBAL>(1);
        EXPECT_EQ(getStatus(name.c_str(), &block), c.expected);
        EXPECT_EQ(block, nullptr);
        release(block);
    }
    // Built without Apply, since this printer must have just the one channel given here and no
    // status to read.
    tqsim::PrinterSimulatorScript noStatusChannel;
    noStatusChannel.Printer(printer.Name()).DeviceId(kDeviceId).Channel(0x10000005, 3);
    ASSERT_TRUE(sim.Apply(noStatusChannel));
    EXPECT_EQ(getStatus(name.c_str(), &block), -55);
}

TEST_F(CartridgeExports, FlaggedCartridgesWarnInTheNationsVariant) {
    nation.SetString(L"45");                                      // variant 3: the how-to-buy button
    ASSERT_TRUE(Apply(cartridgetest::SixInkStatus(0x0A, 0x3F)));  // slots 1 and 3
    Answer a = CheckWithWarning([](klvtest::DialogDriver& d, HWND hDlg) {
        EXPECT_NE(GetDlgItem(hDlg, kWarnHowToBuy), nullptr);
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(hDlg, kWarnHowToBuy)));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(hDlg, kWarnHelp))) << "no help file in the install folder";
        EXPECT_FALSE(d.ItemText(hDlg, kWarnTitle).empty());
        // The ink lines are filled from the top, not by slot number. Slots 1 and 3 are flagged, so
        // the first two lines have text and the third stays empty.
        EXPECT_FALSE(d.ItemText(hDlg, kWarnFirstInk).empty());
        EXPECT_FALSE(d.ItemText(hDlg, kWarnFirstInk + 1).empty());
        EXPECT_TRUE(d.ItemText(hDlg, kWarnFirstInk + 2).empty());
        klvtest::SaveScreenshot(L"cartridge_warning_variant4.png", hDlg);
        klvtest::DialogDriver::PressButton(hDlg, kWarnConfirm);
    });
    ASSERT_EQ(a.result, 0);
    // Confirming gives answer 1 in the high half. The low half is 1 although two slots are
    // flagged, so it is not a count of them.
    EXPECT_EQ(a.code, 0x100000001ull);
    EXPECT_EQ(LogoError(a, 0), 0u);
    EXPECT_EQ(LogoError(a, 1), 1u);
    EXPECT_EQ(LogoError(a, 3), 1u);

    // The printer setup stays as it was; only the nation changes, so the check has to read it
    // afresh on every call.
    nation.SetString(L"999");  // not listed: the first variant
    Answer refused = CheckWithWarning([](klvtest::DialogDriver&, HWND hDlg) {
        EXPECT_EQ(GetDlgItem(hDlg, kWarnHowToBuy), nullptr);
        klvtest::DialogDriver::PressButton(hDlg, IDCANCEL);
    });
    ASSERT_EQ(refused.result, 0);
    // Cancelling is an answer, 2 in the high half, and not a failure: the result is still 0.
    EXPECT_EQ(refused.code, 0x200000001ull);
}

// The host's loop ends while the warning is open: the check reports no answer (-1, the code and
// the buffer untouched), and the host's loop gets the quit with its code.
struct WarningQuitCase {
    // Also becomes the last part of the test's name, so it must be unique and made of letters,
    // digits or underscores only.
    const char* name;
    bool bAnsi;  // PrCheckGenuineCartridgeA
    klvtest::HostQuit by;
};

// Derives from the fixture as well as the parameter interface, so the tests here use the same
// printer, simulator and export pointers.
class WarningHostQuit : public CartridgeExports, public ::testing::WithParamInterface<WarningQuitCase> {};

TEST_P(WarningHostQuit, IsNoAnswerAndReachesTheHostsLoop) {
    const WarningQuitCase& c = GetParam();
    ASSERT_TRUE(Apply(cartridgetest::SixInkStatus(0x0A, 0x3F)));
    const std::string ansiName(printer.Name().begin(), printer.Name().end());
    Answer a;
    klvtest::DialogDriver driver(20000);
    // No button is pressed here: the quit alone has to bring the call back.
    driver.Run(
        [&] {
            return a.result = c.bAnsi ? checkA(ansiName.c_str(), &a.code, a.buffer, &a.size)
                                      : checkW(printer.Name().c_str(), &a.code, a.buffer, &a.size);
        },
        [&](klvtest::DialogDriver& d) {
            ASSERT_NE(d.WaitForDialog(nullptr, 10000), nullptr);
            klvtest::PostHostQuit(d, c.by, 43);
        });
    // Comparing the whole list shows that the quit arrived exactly once and kept its code 43; a
    // swallowed or a repeated quit would both fail.
    EXPECT_EQ(std::vector<int>{43}, klvtest::TakeQuits());
    EXPECT_EQ(-1, a.result);
    EXPECT_EQ(0xDEADBEEFull, a.code);
    // Slot 1 is flagged in 0x0A, so its error would read 1 had the records been written. Slot 0 is
    // not flagged and would read 0 either way.
    EXPECT_EQ(LogoError(a, 1), 0u) << "the buffer was written";
}

INSTANTIATE_TEST_SUITE_P(By, WarningHostQuit,
                         ::testing::Values(WarningQuitCase{"W", false, klvtest::HostQuit::PostQuitMessage},
                                           WarningQuitCase{"WThreadMessage", false,
                                                           klvtest::HostQuit::PostThreadMessage},
                                           WarningQuitCase{"A", true, klvtest::HostQuit::PostQuitMessage}),
                         [](const ::testing::TestParamInfo<WarningQuitCase>& info) { return info.param.name; });

// Without the profile's MKIWT switch the nation is not asked: the first variant, without help.
TEST_F(CartridgeExports, WithoutTheProfileSwitchTheFirstVariantIsShown) {
    // The shared sample profile gets its switch back at the end, whatever happens.
    struct SwitchOff {
        std::wstring profile = klvprinters::DriverDirectory() + L"\\KLVSMPL\\KLVSMPL.PRF";
        // A null value deletes the key from the profile instead of storing an empty one.
        SwitchOff() { WritePrivateProfileStringW(L"DRAK", L"MKIWT", nullptr, profile.c_str()); }
        // Runs on an early return from a failed ASSERT too, which a plain call at the end of the
        // test would not.
        ~SwitchOff() { WritePrivateProfileStringW(L"DRAK", L"MKIWT", L"1", profile.c_str()); }
    } switchOff;
    nation.SetString(L"45");  // variant 3 when the switch is on
    ASSERT_TRUE(Apply(cartridgetest::SixInkStatus(0x01, 0x3F)));
    Answer a = CheckWithWarning([](klvtest::DialogDriver&, HWND hDlg) {
        EXPECT_EQ(GetDlgItem(hDlg, kWarnHowToBuy), nullptr);
        EXPECT_EQ(GetDlgItem(hDlg, kWarnFirstExtra + 3), nullptr) << "three extra lines";
        klvtest::DialogDriver::PressButton(hDlg, kWarnConfirm);
    });
    EXPECT_EQ(a.result, 0);
}

TEST_F(CartridgeExports, HelpButtonOnlyWhenTheHelpFileExists) {
    nation.SetString(L"110");  // variant 0 with help
    ASSERT_TRUE(Apply(cartridgetest::SixInkStatus(0x01, 0x3F)));
    const std::wstring help = klvprinters::DriverDirectory() + L"\\KLVSMPL\\klvsmpl_en.chm";
    // Any content will do, as the button depends on the file being there and not on what it holds.
    ASSERT_TRUE(klvtest::WriteFileText(help, "help"));
    Answer a = CheckWithWarning([](klvtest::DialogDriver&, HWND hDlg) {
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(hDlg, kWarnHelp)));
        klvtest::DialogDriver::PressButton(hDlg, kWarnConfirm);
    });
    // The driver folder is shared, and FlaggedCartridgesWarnInTheNationsVariant expects the help
    // button hidden. Keep any ASSERT in the test body out of the stretch between writing and
    // deleting the file, or a failure would leave it behind.
    DeleteFileW(help.c_str());
    EXPECT_EQ(a.result, 0);
    // The A form converts the name and warns the same way.
    nation.SetString(L"39");  // variant 1, no help
    const std::string name(printer.Name().begin(), printer.Name().end());
    klvtest::DialogDriver driver(20000);
    Answer b;
    driver.Run([&] { return b.result = checkA(name.c_str(), &b.code, b.buffer, &b.size); },
               [&](klvtest::DialogDriver& d) {
                   HWND hDlg = d.WaitForDialog(nullptr, 10000);
                   ASSERT_NE(hDlg, nullptr);
                   EXPECT_FALSE(IsWindowVisible(GetDlgItem(hDlg, kWarnHelp)));
                   klvtest::DialogDriver::PressButton(hDlg, kWarnConfirm);
               });
    EXPECT_EQ(b.result, 0);
    EXPECT_EQ(b.code, 0x100000001ull);
}

}  // namespace
}  // namespace apitest
