// The status window's commands and jobs against the printer simulator and the job simulation:
// the buttons' printer commands and their reply, job records handed over in WM_COPYDATA, the
// job buttons, the progress pane with the completion view, the wait dialogs, and the
// troubleshooting and version dialogs.
#include <functional>
#include <utility>

#include "CVersionDlg.h"
#include "JobDataRecord.h"
#include "Screenshot.h"
#include "StatusTables.h"
#include "StatusWindowDefs.h"
#include "StatusWindowFixture.h"

namespace swtest {
namespace {

using klvtest::DialogDriver;

// Hands a record over as WM_COPYDATA and returns whether the window took it. cbData is passed
// apart from the vector's size, so that a test can announce fewer bytes than the record claims for
// itself. SendMessage returns after the window has handled the message, so the buffer need only
// live for the call.
BOOL SendRecord(HWND hDlg, const std::vector<BYTE>& record, DWORD cbData) {
    COPYDATASTRUCT cds{0, cbData, const_cast<BYTE*>(record.data())};
    return SendMessageW(hDlg, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)) != 0;
}

// One button under one status: the fields put the button on the window, uButtonId proves that it
// is the expected one, and command is the complete text SentCommands must return for the press.
struct ButtonCase {
    const char* name;
    const char* fields;
    int iButton;
    UINT uButtonId;  // the view's id of the button for the status
    const char* command;
    bool bReenabled;  // the printer's reply gives the buttons back
};

// Runs a fresh window per case: wait for the status's button, press it, see both buttons go grey,
// compare the bytes sent, then see whether the reply brings the button back. The ink cancel case
// gets its "rs" reply like the others and still has to stay disabled.
TEST_F(StatusWindowTest, ButtonsSendTheirCommandAndWaitForThePrintersReply) {
    const ButtonCase cases[] = {
        {"discharge paper (main)", "ST:00;ER:04;IQ:50463C28;", IDOK, IDS_DISCHARGE_PAPER, "706a010001", true},
        {"ink cancel (main)", "ST:00;ER:06;IQ:50463C28;", IDOK, IDS_INK_CANCEL, "7273010001", false},
        {"ink return (sub)", "ST:00;ER:06;IQ:50463C28;", IDC_SUB_BTN, IDS_INK_RETURN, "7065010001", true},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The replies are set together with the status, before the window starts. The delay on
        // TQSend holds the exchange back, which leaves time to read the disabled buttons before a
        // reply can enable them again.
        Answer(c.fields, [](tqsim::SimulatedPrinter& p) {
            p.Reply(tqsim::TextBytes("pj"), tqsim::TextBytes("pj:01:OK"))
                .Reply(tqsim::TextBytes("pe"), tqsim::TextBytes("pe:01:OK"))
                .Reply(tqsim::TextBytes("rs"), tqsim::TextBytes("rs:01:OK"))
                .Rule("TQSend", "delay 700");
        });
        RunWindow(
            KLV_DLGTYPE_DETAIL,
            [&](DialogDriver& d, HWND hDlg, CDetail& detail) {
                // The button appears once the window has read the status, so the id is polled, and
                // it is read on the window's thread, which owns the view. A failed ASSERT in here
                // leaves this lambda, not the test body.
                ASSERT_TRUE(PumpUntil(
                    [&] {
                        UINT uId = 0;
                        d.OnUiThread([&] {
                            uId = c.iButton == IDOK ? detail.GetView().GetMainButtonId()
                                                    : detail.GetView().GetSubButtonId();
                        });
                        return uId == c.uButtonId;
                    },
                    9000));
                ASSERT_TRUE(IsWindowVisible(GetDlgItem(hDlg, c.iButton)));
                ASSERT_TRUE(IsWindowEnabled(GetDlgItem(hDlg, c.iButton)));
                // Empties the log just before the press, so that the comparison below sees what
                // the press sent and nothing from the start of the window.
                m_sim->ClearLog();
                DialogDriver::PressButton(hDlg, c.iButton);
                // The press has to be handled before the enabled states are read; without the
                // flush the checks could still see the buttons as they were before the click.
                d.Flush();
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, IDOK)));
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, IDC_SUB_BTN)));
                // Waits for the first command, then compares the whole list, so a second or
                // different command fails the case too.
                EXPECT_TRUE(PumpUntil([&] { return !SentCommands(*m_sim).empty(); }, 5000));
                EXPECT_EQ(std::vector<std::string>{c.command}, SentCommands(*m_sim));
                // Ends as soon as the button is enabled, or after 2500 ms without it. The ink
                // cancel case runs through the full time, which must stay well above the 700 of
                // the delayed exchange, or a late reply would pass for a missing one.
                const bool bEnabled =
                    PumpUntil([&] { return IsWindowEnabled(GetDlgItem(hDlg, c.iButton)) != FALSE; }, 2500);
                EXPECT_EQ(c.bReenabled, bEnabled);
                // The suspend message ends the window, which lets RunWindow return. It is posted
                // as the last step because nothing may be asked of the window afterwards.
                PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
            },
            {}, Quick());
    }
}

// A record of the job data format with the given byte array and raw entries and values.
std::vector<BYTE> RawRecord(const std::vector<JobDataEntry>& entries, const std::vector<BYTE>& values,
                            DWORD dwEntryCount, std::vector<BYTE> flags = {}) {
    // Lays the record out as header, entry table, byte array, values. The value offsets in the
    // entries count from the record's start, so with one entry and no flags the first value lies
    // at sizeof(JobDataRecord) + sizeof(JobDataEntry). dwEntryCount goes into the header as given
    // and is not checked against the table.
    const DWORD cbHeader = sizeof(JobDataRecord), cbTable = static_cast<DWORD>(entries.size() * sizeof(JobDataEntry));
    std::vector<BYTE> record(cbHeader + cbTable + flags.size());
    record.insert(record.end(), values.begin(), values.end());
    // The header is filled in after the values have been appended, so that the total size covers
    // them.
    JobDataRecord head{static_cast<DWORD>(record.size()), cbHeader, cbTable, 0, dwEntryCount,
                       static_cast<DWORD>(flags.size())};
    memcpy(record.data(), &head, sizeof head);
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes; hence the checks here and for the flags.
    if (!entries.empty()) memcpy(record.data() + cbHeader, entries.data(), cbTable);
    if (!flags.empty()) memcpy(record.data() + cbHeader + cbTable, flags.data(), flags.size());
    return record;
}

// The steps share one window and build on each other: the list starts with 4711, grows by 4800 and
// then 4712, and has to stay unchanged in between. A new step has to carry the jobs of the earlier
// ones in its expected list.
TEST_F(StatusWindowTest, JobRecordsHandedOverAddJobsOrAskForTheDetailLayout) {
    ScopedJobs jobs("");
    RunWindow(
        KLV_DLGTYPE_PROGRESS,
        [&](DialogDriver& d, HWND hDlg, CDetail& detail) {
            EXPECT_EQ(std::vector<DWORD>{4711}, ListedJobs(d, detail));  // the window's own record
            // A record marked "no action" adds nothing; a print-to-file job is followed as any job.
            SendRecord(hDlg, JobRecord(4801, 1, {0, 8}), static_cast<DWORD>(JobRecord(4801, 1, {0, 8}).size()));
            EXPECT_EQ(std::vector<DWORD>{4711}, ListedJobs(d, detail));
            EXPECT_EQ(KLV_DLGTYPE_HIDEPROGRESS, Layout(d, detail));
            // The record is built twice, once for its bytes and once for its size; both
            // temporaries live until the call has returned.
            SendRecord(hDlg, JobRecord(4800, 1, {7}), static_cast<DWORD>(JobRecord(4800, 1, {7}).size()));
            EXPECT_EQ((std::vector<DWORD>{4711, 4800}), ListedJobs(d, detail));

            // Malformed records are refused.
            const std::vector<BYTE> good = JobRecord(4900, 1);
            // Each malformed record starts from a new copy of the good one and breaks a single
            // value, so that a refusal can be put down to that value. Here the record claims four
            // bytes more than are handed over.
            std::vector<BYTE> tooLong = good;
            reinterpret_cast<JobDataRecord*>(tooLong.data())->dwTotalSize += 4;  // past cbData
            SendRecord(hDlg, tooLong, static_cast<DWORD>(good.size()));
            // The record itself is intact, but two bytes fewer are announced than its total size
            // states.
            SendRecord(hDlg, good, static_cast<DWORD>(good.size()) - 2);  // total size past cbData
            std::vector<BYTE> outside = good;
            // Puts the first value almost 2 GB behind the start of the record, far outside the
            // bytes handed over.
            reinterpret_cast<JobDataEntry*>(outside.data() + sizeof(JobDataRecord))->dwValueOffset = 0x7FFFFFF0;
            SendRecord(hDlg, outside, static_cast<DWORD>(outside.size()));
            std::vector<BYTE> tooMany = good;
            // The count now contradicts the table size in the same header, which still describes
            // the real table.
            reinterpret_cast<JobDataRecord*>(tooMany.data())->dwEntryCount = 1000;
            SendRecord(hDlg, tooMany, static_cast<DWORD>(tooMany.size()));
            std::vector<BYTE> badArray = good;
            // A size this close to the 32-bit limit wraps when added to another: 0xFFFFFFF0 + 24
            // gives 8. A bounds check that simply adds the sizes would let it through.
            reinterpret_cast<JobDataRecord*>(badArray.data())->dwByteArraySize = 0xFFFFFFF0;
            SendRecord(hDlg, badArray, static_cast<DWORD>(badArray.size()));
            // One check covers the five malformed records; had one of them been taken as job 4900,
            // it would show up here.
            EXPECT_EQ((std::vector<DWORD>{4711, 4800}), ListedJobs(d, detail));

            // A value without its NUL at the very end of the record is read with its length only.
            const WCHAR digits[] = {L'4', L'7', L'1', L'2'};
            std::vector<BYTE> value(reinterpret_cast<const BYTE*>(digits),
                                    reinterpret_cast<const BYTE*>(digits) + sizeof digits);
            // The value follows the header and the single entry directly, since this record has no
            // byte array. Its four characters take 8 bytes and are the last of the record.
            const DWORD dwValueOffset = sizeof(JobDataRecord) + sizeof(JobDataEntry);
            const std::vector<BYTE> noNul =
                RawRecord({{dwValueOffset, sizeof digits, JOBDATA_TYPE_JOBID, 0}}, value, 1);
            SendRecord(hDlg, noNul, static_cast<DWORD>(noNul.size()));
            EXPECT_EQ((std::vector<DWORD>{4711, 4800, 4712}), ListedJobs(d, detail));

            // No job id: the hidden window comes up in the detail layout.
            const std::vector<BYTE> noJob = RawRecord({}, {}, 0);
            SendRecord(hDlg, noJob, static_cast<DWORD>(noJob.size()));
            EXPECT_EQ(KLV_DLGTYPE_DETAIL, Layout(d, detail));
            EXPECT_TRUE(IsWindowVisible(hDlg));
            PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
        },
        JobRecord(4711, 1), Quick());
}

// A job handed over as the window ends (an end request and the job in one go, on the window's
// thread) is refused: its sender learns it from the result, and the ended window's meter holds
// no job whose worker would outlive the window. Before the end the same record is taken.
TEST_F(StatusWindowTest, AnEndingWindowRefusesHandedOverJobs) {
    // Both requests are sent, not posted, so the window has handled the request by the time the
    // call returns.
    const std::pair<const char*, std::function<void(HWND)>> requests[] = {
        {"suspend", [](HWND hDlg) { SendMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0); }},
        {"end of session", [](HWND hDlg) { SendMessageW(hDlg, WM_ENDSESSION, TRUE, 0); }},
    };
    for (const auto& [name, request] : requests) {
        SCOPED_TRACE(name);
        ScopedJobs jobs("");
        // The start values are the opposite of what is expected, so a drive that stops early at
        // its ASSERT fails the checks below as well. They are declared out here because they are
        // checked after the window has ended.
        BOOL bTakenBefore = FALSE, bTakenWhileEnding = TRUE;
        std::vector<DWORD> listedAfter;
        RunWindow(
            KLV_DLGTYPE_DETAIL,
            [&](DialogDriver& d, HWND hDlg, CDetail& detail) {
                const std::vector<BYTE> before = JobRecord(4800, 1);
                bTakenBefore = SendRecord(hDlg, before, static_cast<DWORD>(before.size()));
                ASSERT_EQ(std::vector<DWORD>{4800}, ListedJobs(d, detail));
                const std::vector<BYTE> late = JobRecord(4801, 1);
                // The request, both late jobs and the reading of the meter share one call on the
                // window's thread. Split into several calls, the window could finish closing in
                // between, and the state between the request and the end would go untested.
                d.OnUiThread([&] {
                    request(hDlg);
                    bTakenWhileEnding = SendRecord(hDlg, late, static_cast<DWORD>(late.size()));
                    // Job 4802 takes the other way in, the message with a bare job id, which has
                    // to be refused just like the record.
                    SendMessageW(hDlg, WM_USERADDJOB, 1, 4802);
                    listedAfter.clear();
                    // The meter is read directly here, as this code already runs on the window's
                    // thread.
                    for (DWORD i = 0; i < detail.GetProgressMeter().GetJobCount(); ++i)
                        listedAfter.push_back(detail.GetProgressMeter().GetJobId(i));
                });
            },
            {}, Quick());
        EXPECT_TRUE(bTakenBefore);
        EXPECT_FALSE(bTakenWhileEnding) << "the ending window took the record";
        EXPECT_EQ(std::vector<DWORD>{4800}, listedAfter) << "the ending window's meter took a new job";
    }
}

// Follows one long job through pause, resume and stop. The log names it job=100 while the window
// knows it as 42, and the large step count keeps it from finishing before the stop.
TEST_F(StatusWindowTest, PauseResumeAndStopReachTheJobWithTheirReasons) {
    ScopedJobs jobs("id=42;doc=Report;steps=100000;pages=3\n");
    RunWindow(
        KLV_DLGTYPE_PROGRESS,
        [&](DialogDriver& d, HWND hDlg, CDetail& detail) {
            ASSERT_TRUE(PumpUntil([&] { return Progress(d, detail).dwJobId == 42; }, 9000));
            ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(GetDlgItem(hDlg, IDC_PRNPAUSE_BTN)) != FALSE; }, 9000));
            EXPECT_EQ(KLV_DLGTYPE_PROGRESS, Layout(d, detail));
            klvtest::SaveScreenshot(L"statuswindow_progress.png", hDlg);
            DialogDriver::PressButton(hDlg, IDC_PRNPAUSE_BTN);
            EXPECT_TRUE(jobs.WaitForLog("Command job=100 pause reason=0x00000000 paused=1"));
            // The same button pauses and resumes, so the second press waits until the pane shows
            // the paused bit 0x10. Pressed earlier, it could meet a window that still takes the
            // job for running.
            ASSERT_TRUE(PumpUntil([&] { return (Progress(d, detail).dwJobStatus & 0x10) != 0; }, 8000));
            DialogDriver::PressButton(hDlg, IDC_PRNPAUSE_BTN);
            EXPECT_TRUE(jobs.WaitForLog("Command job=100 resume reason=0x00000000 paused=0"));
            DialogDriver::PressButton(hDlg, IDC_PRNSTOP_BTN);
            EXPECT_TRUE(jobs.WaitForLog("Command job=100 cancel reason=0x00010000"));
            // A job the user stopped empties the pane at once, without the completion view.
            EXPECT_TRUE(PumpUntil([&] { return Progress(d, detail).dwJobId == 0; }, 8000));
            PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
        },
        JobRecord(42, 1), Quick());
}

// The short job of 40 steps runs to its end by itself. No end request is posted here, because the
// window closes on its own once the pane is empty.
TEST_F(StatusWindowTest, AFinishedJobShowsCompleteForOneSecond) {
    ScopedJobs jobs("id=42;doc=Report;steps=40;pages=2\n");
    RunWindow(
        KLV_DLGTYPE_PROGRESS,
        [&](DialogDriver& d, HWND, CDetail& detail) {
            ASSERT_TRUE(PumpUntil([&] { return Progress(d, detail).dwJobId == 42; }, 9000));
            // The completion view's pane is read with it: once its second is over the pane
            // empties and the condition table closes the popped-up window.
            bool bComplete = false;
            // Filled in the same call that sees the completion view, so the flag and the data
            // belong to the same moment; a separate read could find the pane already emptied.
            ProgressData done{};
            ASSERT_TRUE(PumpUntil(
                [&] {
                    d.OnUiThread([&] {
                        bComplete = detail.IsShowingCompletion() != FALSE;
                        if (bComplete) detail.GetProgressInfo().GetProgressData(&done);
                    });
                    return bComplete;
                },
                15000));
            EXPECT_EQ(42u, done.dwJobId);
            EXPECT_EQ(100u, done.dwProgress[0]);
            EXPECT_EQ(100u, done.dwProgress[1]);
            // The one-second timer then empties the pane.
            EXPECT_TRUE(PumpUntil([&] { return Progress(d, detail).dwJobId == 0; }, 5000));
        },
        JobRecord(42, 1), Quick());
}

// One button of one wait dialog: script makes the job wait, caption tells which dialog opened, and
// iButton leads to the log line in expected.
struct WaitCase {
    const char* name;
    const char* script;
    const wchar_t* caption;
    int iButton;
    const char* expected;  // in the job simulation's log
};

// Continuing writes the wait flag back to the job as four bytes, low byte first, and the script's
// number is hexadecimal: waits=4 gives 04000000, waits=100 gives 00010000. Stopping cancels the
// job instead, with a reason that differs between the two dialogs.
TEST_F(StatusWindowTest, WaitFlagsOpenTheirDialogsAndPassOnTheResult) {
    const WaitCase cases[] = {
        {"double-sided continue", "id=42;steps=100000;waits=4\n", L"Double-Sided Printing", 309,
         "type=203 size=4 data=04000000"},
        {"double-sided stop", "id=42;steps=100000;waits=4\n", L"Double-Sided Printing", 308,
         "Command job=100 cancel reason=0xFFFF0000"},
        {"paper saving resume", "id=42;steps=100000;waits=100\n", L"Paper Saving", 31310,
         "type=203 size=4 data=00010000"},
        {"paper saving stop", "id=42;steps=100000;waits=100\n", L"Paper Saving", 31311,
         "Command job=100 cancel reason=0x00080000"},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedJobs jobs(c.script);
        RunWindow(
            KLV_DLGTYPE_PROGRESS,
            [&](DialogDriver&, HWND hDlg, CDetail&) {
                // The dialog opens once the window has seen the job's wait flag, hence the long
                // timeout; the result is null if none came up.
                HWND hWait = WaitForOtherDialog(hDlg, 12000);
                ASSERT_NE(nullptr, hWait);
                EXPECT_EQ(std::wstring(c.caption), DialogDriver::Text(hWait));
                DialogDriver::PressButton(hWait, c.iButton);
                EXPECT_TRUE(jobs.WaitForLog(c.expected));
                PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
            },
            JobRecord(42, 1), Quick());
    }
}

TEST_F(StatusWindowTest, SystemMenuItemOpensTheVersionDialog) {
    RunWindow(KLV_DLGTYPE_DETAIL, [&](DialogDriver&, HWND hDlg, CDetail&) {
        ASSERT_TRUE(WaitForText(hDlg, IDC_MAIN_MESSAGE, L"Ready"));
        // Posted, so that this thread can go on to find and close the dialog even if the window's
        // handler does not return before the dialog ends.
        PostMessageW(hDlg, WM_SYSCOMMAND, IDM_VERSION, 0);
        HWND hVersion = WaitForOtherDialog(hDlg);
        ASSERT_NE(nullptr, hVersion);
        // The driver control identifies the version dialog, as another dialog of the window would
        // also end the wait above.
        EXPECT_NE(nullptr, GetDlgItem(hVersion, CVersionDlg::IDC_DRIVER));
        DialogDriver::PressButton(hVersion, IDOK);
        // The dialog has to be gone before the window is told to end.
        EXPECT_TRUE(PumpUntil([&] { return OtherDialog(hDlg) == nullptr; }));
        PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    });
}

TEST_F(StatusWindowTest, TroubleButtonOpensTheStatusHelpAndReadsTheStatusAgain) {
    Answer(kPaperJam);
    RunWindow(KLV_DLGTYPE_DETAIL, [&](DialogDriver& d, HWND hDlg, CDetail& detail) {
        // The button shows up only after the window has read the paper jam, so it is waited for
        // before the trouble type is asked.
        ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(GetDlgItem(hDlg, IDC_TROUBLE_SHOOT_BTN)) != FALSE; }, 9000));
        DWORD dwType = 0;
        // The trouble type comes from the window's own status object and is therefore read on its
        // thread. The text type is a precondition for the help dialog expected below.
        d.OnUiThread([&] {
            TsInfo info;
            dwType = detail.GetPrinterStatus()->GetTroubleInfo(&info);
        });
        ASSERT_EQ(TROUBLESHOOT_TYPE_TEXT, dwType);
        DialogDriver::PressButton(hDlg, IDC_TROUBLE_SHOOT_BTN);
        HWND hHelp = WaitForOtherDialog(hDlg);
        ASSERT_NE(nullptr, hHelp);
        klvtest::SaveScreenshot(L"statuswindow_troubleshoot.png", hHelp);
        // Closes the help through its window message, so the test needs no button id of that
        // dialog.
        PostMessageW(hHelp, WM_CLOSE, 0, 0);
        EXPECT_TRUE(PumpUntil([&] { return OtherDialog(hDlg) == nullptr; }));
        PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    });
}

}  // namespace
}  // namespace swtest
