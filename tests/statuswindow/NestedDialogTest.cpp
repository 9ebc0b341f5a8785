// Dialogs that run their own loops inside the running status window's loop: the version dialog
// from the system menu and the in-job cartridge check with its warning. Each ends only itself:
// the status window goes on handling statuses afterwards, and after a refused warning it ends
// by its own end once the stopped job has finished: its loop ends because the window asked,
// not on a WM_QUIT that the dialog left.
#include <functional>
#include <string>

#include "CDrakFY06WrDlg.h"
#include "InJobCheckFixture.h"
#include "Screenshot.h"
#include "StatusWindowDefs.h"
#include "StatusWindowFixture.h"
#include "TestSupport.h"

namespace swtest {
namespace {

using klvtest::DialogDriver;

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
        ASSERT_TRUE(PumpUntil([&] { return !IsWindow(hVersion); }, 5000));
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

class InJobCheckInStatusWindow : public InJobCheckWindowTest, public testing::WithParamInterface<WarningAnswerCase> {};

TEST_P(InJobCheckInStatusWindow, WarningWaitsForItsAnswerAndTheWindowFollowsUp) {
    const WarningAnswerCase& c = GetParam();
    ScopedJobs jobs(c.job);
    const int iResult = RunWindow(
        KLV_DLGTYPE_PROGRESS,
        [&](DialogDriver& d, HWND hDlg, CDetail& detail) {
            HWND hWarning = WaitForJobDialog(d, hDlg);
            ASSERT_NE(nullptr, hWarning);
            EXPECT_EQ(c.dwRecordJob, Progress(d, detail).dwJobId);
            klvtest::SaveScreenshot(c.shot, hWarning);
            DialogDriver::PressButton(hWarning, c.iButton);
            ASSERT_TRUE(PumpUntil([&] { return !IsWindow(hWarning); }, 5000));
            if (c.bReset) {
                // After a confirmation the job goes on, and so does the window.
                EXPECT_TRUE(PumpUntil([&] { return ResetSent(*m_sim); }, 8000));
                ExpectWindowStillRuns(hDlg);
                ASSERT_TRUE(jobs.WaitForMeterRounds(3));
            } else {
                // After a refusal the window stops the job (after the check's loop ended), the
                // stand-in finishes it, and the condition table closes the window. That end is
                // the window's own: it asks its loop to end and runs its end procedure. A WM_QUIT
                // left by the check's end would end the window's loop without being asked (the
                // end procedure then runs as well).
                EXPECT_TRUE(jobs.WaitForLog(kStopped));
                ASSERT_TRUE(PumpUntil([&] { return !IsWindow(hDlg); }, 8000))
                    << "the window did not close after the stopped job";
                EXPECT_TRUE(detail.WasEndAsked()) << "the window's loop ended without its own end";
                EXPECT_EQ(nullptr, detail.GetStatusThread()) << "the window's end procedure did not run";
                return;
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

// A request that ends the status window, made while the in-job check runs inside it.
struct EndRequestCase {
    const char* name;
    // What the request needs done before the warning is answered (none: null), on the window's
    // thread.
    void (*prepare)(CDetail& detail);
    void (*request)(DialogDriver& d, HWND hDlg, CDetail& detail);
    bool bEnds;  // false: the window goes on
};

void RequestSuspend(DialogDriver&, HWND hDlg, CDetail&) { PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0); }

void RequestEndOfSession(DialogDriver&, HWND hDlg, CDetail&) { PostMessageW(hDlg, WM_ENDSESSION, TRUE, 0); }

// The meter's worker is stopped before the answer, so that no notice ends the warning first
// and the worker never tells the job that its wait is over: a job that went on would report
// its progress, and the window's progress record would show it printing, which only the
// worker clears again.
void StopMeterWorker(CDetail& detail) { detail.GetProgressMeter().Destroy(); }

// The job has left the meter: the next status round finds the printer ready without a job, and
// the condition table closes the window. What is posted before (an answer to the warning) is
// handled first.
void RequestJobGone(DialogDriver& d, HWND, CDetail& detail) {
    ASSERT_TRUE(d.Flush());
    d.OnUiThread([&] { detail.GetProgressMeter().RemoveJobAt(0); });
}

// The watchdog's call after a silent period never closes the window.
void RequestWatchdogCall(DialogDriver&, HWND hDlg, CDetail&) {
    PostMessageW(hDlg, WM_USERUPDATESTATUS, CALL_REASON_WATCHDOG, 0);
}

class EndDuringInJobCheck : public InJobCheckWindowTest, public testing::WithParamInterface<EndRequestCase> {
protected:
    // Runs the window on a job that waits for the check; answer acts on the open warning, then
    // the request comes. A window that goes on is followed up and then suspended.
    int RunWithRequest(ScopedJobs& jobs, const std::function<void(HWND hWarning)>& answer) {
        const EndRequestCase& c = GetParam();
        return RunWindow(
            KLV_DLGTYPE_PROGRESS,
            [&](DialogDriver& d, HWND hDlg, CDetail& detail) {
                HWND hWarning = WaitForOtherDialog(hDlg, 15000);
                ASSERT_NE(nullptr, hWarning) << "no warning shown";
                if (c.prepare) ASSERT_TRUE(d.OnUiThread([&] { c.prepare(detail); }));
                answer(hWarning);
                c.request(d, hDlg, detail);
                if (c.bEnds) return;  // the fixture expects the window to end
                ASSERT_TRUE(d.Flush());
                if (IsWindow(hWarning)) {
                    EXPECT_TRUE(IsWindowVisible(hWarning)) << "the request ended the warning";
                    DialogDriver::PressButton(hWarning, IDC_DRAKWARN_CONFIRM);
                }
                EXPECT_TRUE(PumpUntil([&] { return ResetSent(*m_sim); }, 8000));
                ExpectWindowStillRuns(hDlg);
                ASSERT_TRUE(jobs.WaitForMeterRounds(3));
                PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
            },
            JobRecord(42, 1), Timings());
    }
};

TEST_P(EndDuringInJobCheck, WhileTheWarningIsOpenTheWindowEndsAndLeavesTheJob) {
    ScopedJobs jobs(kWaitAtStart);
    const int iResult = RunWithRequest(jobs, [](HWND) {});
    EXPECT_EQ(2, iResult) << "the status window's own end did not run";
    EXPECT_FALSE(jobs.Sim().Has({kStopped})) << "the end was taken for a refusal";
    EXPECT_EQ(GetParam().bEnds ? L"" : L"2012,0001,0010", LastCheck()) << "an unanswered warning counted";
}

TEST_P(EndDuringInJobCheck, RightAfterAConfirmationTheWindowEndsAndLeavesTheJob) {
    ScopedJobs jobs(kWaitAtStart);
    const int iResult =
        RunWithRequest(jobs, [](HWND hWarning) { DialogDriver::PressButton(hWarning, IDC_DRAKWARN_CONFIRM); });
    EXPECT_EQ(2, iResult) << "the status window's own end did not run";
    EXPECT_FALSE(jobs.Sim().Has({kStopped})) << "the confirmation was taken for a refusal";
    EXPECT_EQ(L"2012,0001,0010", LastCheck());
    EXPECT_TRUE(ResetSent(*m_sim)) << "the confirmed reset never reached the printer";
}

INSTANTIATE_TEST_SUITE_P(Requests, EndDuringInJobCheck,
                         testing::Values(EndRequestCase{"Suspend", nullptr, RequestSuspend, true},
                                         EndRequestCase{"EndOfSession", nullptr, RequestEndOfSession, true},
                                         EndRequestCase{"ConditionTableClose", StopMeterWorker, RequestJobGone, true},
                                         EndRequestCase{"WatchdogCall", nullptr, RequestWatchdogCall, false}),
                         [](const testing::TestParamInfo<EndRequestCase>& info) { return info.param.name; });

}  // namespace
}  // namespace swtest
