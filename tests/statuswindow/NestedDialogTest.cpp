// Dialogs that run their own loops inside the running status window's loop: the version dialog
// from the system menu and the in-job cartridge check with its warning. Each ends only itself;
// the status window goes on handling statuses afterwards.
#include <string>

#include "CDrakFY06WrDlg.h"
#include "CartridgeTestSupport.h"
#include "Screenshot.h"
#include "StatusWindowDefs.h"
#include "StatusWindowFixture.h"
#include "TestSupport.h"

namespace swtest {
namespace {

using klvtest::DialogDriver;

class NestedDialogTest : public StatusWindowTest {
protected:
    // The status window still runs its loop: a new status reaches its message text.
    void ExpectWindowStillRuns(HWND hDlg) {
        EXPECT_TRUE(IsWindow(hDlg));
        Answer(kPaperOut);
        EXPECT_TRUE(WaitForText(hDlg, IDC_MAIN_MESSAGE, L"Paper out"))
            << "the status window no longer handles statuses";
    }
};

// How the version dialog is closed.
struct VersionEndCase {
    const char* name;
    const wchar_t* shot;
    bool bOkButton;  // else the close box (WM_CLOSE)
};

class VersionInStatusWindow : public NestedDialogTest, public testing::WithParamInterface<VersionEndCase> {};

TEST_P(VersionInStatusWindow, ClosingItLeavesTheStatusWindowOpen) {
    const VersionEndCase& c = GetParam();
    const int iResult = RunWindow(KLV_DLGTYPE_DETAIL, [&](DialogDriver& d, HWND hDlg, CDetail&) {
        ASSERT_TRUE(WaitForText(hDlg, IDC_MAIN_MESSAGE, L"Ready"));
        PostMessageW(hDlg, WM_SYSCOMMAND, IDM_VERSION, 0);
        HWND hVersion = WaitForOtherDialog(hDlg);
        ASSERT_NE(nullptr, hVersion);
        d.Flush();
        klvtest::SaveScreenshot(c.shot, hVersion);
        if (c.bOkButton) {
            DialogDriver::PressButton(hVersion, IDOK);
        } else {
            PostMessageW(hVersion, WM_CLOSE, 0, 0);
        }
        ASSERT_TRUE(DialogDriver::WaitUntil([&] { return !IsWindow(hVersion); }, 5000));
        ExpectWindowStillRuns(hDlg);
        PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    });
    EXPECT_EQ(2, iResult) << "the status window's own end did not run";
}

INSTANTIATE_TEST_SUITE_P(Ends, VersionInStatusWindow,
                         testing::Values(VersionEndCase{"OkButton", L"statuswindow_nested_version_ok.png", true},
                                         VersionEndCase{"CloseBox", L"statuswindow_nested_version_close.png", false}),
                         [](const testing::TestParamInfo<VersionEndCase>& info) { return info.param.name; });

// The answer to the cartridge warning and what the status window does after it.
struct WarningAnswerCase {
    const char* name;
    const wchar_t* shot;
    int iButton;
    const wchar_t* lastCheck;  // DrakLastCheck afterwards (empty: not written)
    bool bReset;               // the reset command follows a confirmation
};

class InJobCheckInStatusWindow : public NestedDialogTest, public testing::WithParamInterface<WarningAnswerCase> {
protected:
    void SetUp() override {
        NestedDialogTest::SetUp();
        today.SetString(L"2012,0001,0010");
        nation.SetString(L"246");  // the nation's variant 2 warning
        lastCheck.Delete();
        // Every slot's logo reports a change: the warning is due at once.
        tqsim::PrinterSimulatorScript script;
        cartridgetest::AddChipPrinter(script, kPrinter, cartridgetest::SixInkStatus(0x04, 0x3F),
                                      cartridgetest::GenuineChips());
        ASSERT_TRUE(m_sim->Apply(script));
    }
    std::wstring LastCheck() const {
        wchar_t value[64] = {};
        DWORD size = sizeof value;
        return RegGetValueW(HKEY_CURRENT_USER, MonitoringKey().c_str(), L"DrakLastCheck", RRF_RT_REG_SZ, nullptr, value,
                            &size) == ERROR_SUCCESS
                   ? value
                   : L"";
    }
    static DetailTimings Timings() {
        DetailTimings timings = Quick();
        timings.drak = cartridgetest::ShortPauses();
        return timings;
    }

    klvtest::ScopedRegValue today{HKEY_LOCAL_MACHINE, L"Software\\Zorva\\KLV3\\Debug", L"DebugSysTimeStr"};
    klvtest::ScopedRegValue nation{HKEY_CURRENT_USER, L"Software\\Zorva\\KLV3\\Debug", L"Debug_Nation"};
    klvtest::ScopedRegValue lastCheck{HKEY_CURRENT_USER, MonitoringKey(), L"DrakLastCheck"};
};

constexpr char kResetCommand[] = "65780600000000001900";

bool ResetSent(const tqsim::ScopedPrinterSimulator& sim) {
    for (const std::string& command : SentCommands(sim))
        if (command == kResetCommand) return true;
    return false;
}

TEST_P(InJobCheckInStatusWindow, WarningWaitsForItsAnswerAndTheWindowFollowsUp) {
    const WarningAnswerCase& c = GetParam();
    ScopedJobs jobs("id=42;doc=Cartridges;steps=100000;waits=1\n");
    const int iResult = RunWindow(
        KLV_DLGTYPE_PROGRESS,
        [&](DialogDriver& d, HWND hDlg, CDetail&) {
            HWND hWarning = WaitForOtherDialog(hDlg, 15000);
            ASSERT_NE(nullptr, hWarning) << "no warning shown";
            // The warning's thread has handled everything queued so far: the warning is still
            // there, waiting for its answer, and so is the status window.
            ASSERT_TRUE(d.Flush());
            ASSERT_TRUE(IsWindowVisible(hWarning)) << "the warning ended without an answer";
            ASSERT_TRUE(IsWindow(hDlg));
            klvtest::SaveScreenshot(c.shot, hWarning);
            DialogDriver::PressButton(hWarning, c.iButton);
            ASSERT_TRUE(DialogDriver::WaitUntil([&] { return !IsWindow(hWarning); }, 5000));
            if (c.bReset) {
                // After a confirmation the job goes on, and so does the window.
                EXPECT_TRUE(DialogDriver::WaitUntil([&] { return ResetSent(*m_sim); }, 8000));
                ExpectWindowStillRuns(hDlg);
            }
            PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
        },
        JobRecord(42, 1), Timings());
    EXPECT_EQ(2, iResult) << "the status window's own end did not run";
    EXPECT_EQ(c.lastCheck, LastCheck());
    if (!c.bReset) EXPECT_FALSE(ResetSent(*m_sim));
}

INSTANTIATE_TEST_SUITE_P(Answers, InJobCheckInStatusWindow,
                         testing::Values(WarningAnswerCase{"Confirmed", L"statuswindow_nested_warning_confirm.png",
                                                           IDC_DRAKWARN_CONFIRM, L"2012,0001,0010", true},
                                         WarningAnswerCase{"Refused", L"statuswindow_nested_warning_refuse.png",
                                                           IDCANCEL, L"", false}),
                         [](const testing::TestParamInfo<WarningAnswerCase>& info) { return info.param.name; });

}  // namespace
}  // namespace swtest
