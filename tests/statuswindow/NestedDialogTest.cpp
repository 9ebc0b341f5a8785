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
    const char* job;  // the job-progress script: the job waits for the check from its start or after a step
    int iButton;
    const wchar_t* lastCheck;  // DrakLastCheck afterwards (empty: not written)
    bool bReset;               // the reset command follows a confirmation
    DWORD dwRecordJob;         // the window's progress record's job while the warning shows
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
// The stop of the status window's buttons, at job 42 (the simulation's job number 100).
constexpr char kStopped[] = "Command job=100 cancel reason=0x00010000";
// The job waits for the check from its start, or once it has reported its first step.
constexpr char kWaitAtStart[] = "id=42;doc=Cartridges;steps=100000;waits=1\n";
constexpr char kWaitAfterAReport[] = "id=42;doc=Cartridges;steps=100000;waits=1;waitstep=2\n";

bool ResetSent(const tqsim::ScopedPrinterSimulator& sim) {
    for (const std::string& command : SentCommands(sim))
        if (command == kResetCommand) return true;
    return false;
}

TEST_P(InJobCheckInStatusWindow, WarningWaitsForItsAnswerAndTheWindowFollowsUp) {
    const WarningAnswerCase& c = GetParam();
    ScopedJobs jobs(c.job);
    const int iResult = RunWindow(
        KLV_DLGTYPE_PROGRESS,
        [&](DialogDriver& d, HWND hDlg, CDetail& detail) {
            HWND hWarning = WaitForOtherDialog(hDlg, 15000);
            ASSERT_NE(nullptr, hWarning) << "no warning shown";
            // The warning's thread has handled everything queued so far: the warning is still
            // there, waiting for its answer, and so is the status window.
            ASSERT_TRUE(d.Flush());
            ASSERT_TRUE(IsWindowVisible(hWarning)) << "the warning ended without an answer";
            ASSERT_TRUE(IsWindow(hDlg));
            EXPECT_EQ(c.dwRecordJob, Progress(d, detail).dwJobId);
            klvtest::SaveScreenshot(c.shot, hWarning);
            DialogDriver::PressButton(hWarning, c.iButton);
            ASSERT_TRUE(DialogDriver::WaitUntil([&] { return !IsWindow(hWarning); }, 5000));
            if (c.bReset) {
                // After a confirmation the job goes on, and so does the window.
                EXPECT_TRUE(DialogDriver::WaitUntil([&] { return ResetSent(*m_sim); }, 8000));
                ExpectWindowStillRuns(hDlg);
                ASSERT_TRUE(jobs.WaitForMeterRounds(3));
            } else {
                // After a refusal the window stops the job.
                EXPECT_TRUE(jobs.WaitForLog(kStopped));
            }
            PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
        },
        JobRecord(42, 1), Timings());
    EXPECT_EQ(2, iResult) << "the status window's own end did not run";
    EXPECT_EQ(c.lastCheck, LastCheck());
    if (!c.bReset) {
        EXPECT_FALSE(ResetSent(*m_sim));
    }
    EXPECT_EQ(!c.bReset, jobs.Sim().Has({kStopped}));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, InJobCheckInStatusWindow,
    testing::Values(WarningAnswerCase{"Confirmed", L"statuswindow_nested_warning_confirm.png", kWaitAtStart,
                                      IDC_DRAKWARN_CONFIRM, L"2012,0001,0010", true, 0},
                    // Without a progress report the record names no job:
                    // the stop is meant for whatever job is current.
                    WarningAnswerCase{"Refused", L"statuswindow_nested_warning_refuse.png", kWaitAtStart, IDCANCEL, L"",
                                      false, 0},
                    WarningAnswerCase{"RefusedAfterAProgressReport", L"statuswindow_nested_warning_refuse_reported.png",
                                      kWaitAfterAReport, IDCANCEL, L"", false, 42}),
    [](const testing::TestParamInfo<WarningAnswerCase>& info) { return info.param.name; });

}  // namespace
}  // namespace swtest
