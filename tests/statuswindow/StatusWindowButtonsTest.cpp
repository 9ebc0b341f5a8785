// The status window's main and sub buttons against the printer simulator and the job
// simulation: the close button while jobs are listed, the stop and stop-reset buttons in the
// popup and progress layouts, the printer's own cancel request, and the offline cancel with a
// queue of the test behind the spooler seam.
#include <algorithm>
#include <functional>

#include "Screenshot.h"
#include "SpoolerJobQueue.h"
#include "StatusTables.h"
#include "StatusWindowDefs.h"
#include "StatusWindowFixture.h"

namespace swtest {
namespace {

using klvtest::DialogDriver;

constexpr char kStop[] = "ST:00;ER:00;IQ:50463C28;";       // status 14: main button 1601
constexpr char kStopReset[] = "ST:00;ER:12;IQ:50463C28;";  // status 30: main button 1612
constexpr char kCancelled[] = "Command job=100 cancel reason=0x00010000";
constexpr char kResetBytes[] = "7273010001";

// The main button's kind and the layout once both are as expected.
bool WaitForMainButton(DialogDriver& d, CDetail& detail, int iLayout, UINT uMainId, DWORD dwTimeoutMs = 9000) {
    return PumpUntil(
        [&] {
            UINT uId = 0;
            d.OnUiThread([&] { uId = detail.GetView().GetMainButtonId(); });
            return Layout(d, detail) == iLayout && uId == uMainId;
        },
        dwTimeoutMs);
}

// Clicks a button of the window on its thread and reads both buttons' enabled state before
// any other message is handled.
std::pair<bool, bool> ClickAndReadButtons(DialogDriver& d, HWND hDlg, int iId) {
    std::pair<bool, bool> enabled;
    d.OnUiThread([&] {
        SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(iId, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(hDlg, iId)));
        enabled = {IsWindowEnabled(GetDlgItem(hDlg, IDOK)) != FALSE,
                   IsWindowEnabled(GetDlgItem(hDlg, IDC_SUB_BTN)) != FALSE};
    });
    return enabled;
}

void AnswerReset(tqsim::SimulatedPrinter& p) { p.Reply(tqsim::TextBytes("rs"), tqsim::TextBytes("rs:01:OK")); }

class StatusWindowButtonsTest : public StatusWindowTest {
protected:
    using PrintingDrive = std::function<void(DialogDriver&, HWND, CDetail&, const ScopedJobs&)>;
    // The window of job 42, which prints long on the ready printer; drive starts once the
    // window shows the job's progress.
    void RunWhilePrinting(const PrintingDrive& drive) {
        ScopedJobs jobs("id=42;doc=Report;steps=100000;pages=3\n");
        Answer(kReady, AnswerReset);
        RunWindow(
            KLV_DLGTYPE_PROGRESS,
            [&](DialogDriver& d, HWND hDlg, CDetail& detail) {
                ASSERT_TRUE(PumpUntil([&] { return Progress(d, detail).dwJobId == 42; }, 9000));
                drive(d, hDlg, detail, jobs);
            },
            JobRecord(42, 1), Quick());
    }
};

TEST_F(StatusWindowButtonsTest, CloseButtonHidesTheWindowWhileJobsAreListedAndEndsItWithoutThem) {
    ScopedJobs jobs("");
    const int iResult = RunWindow(
        KLV_DLGTYPE_PROGRESS,
        [&](DialogDriver& d, HWND hDlg, CDetail& detail) {
            // The listed job waits (the simulation has no record of it); the user asks for the
            // detail layout, where the stop-reset status offers the close button.
            ASSERT_EQ(KLV_DLGTYPE_HIDEPROGRESS, Layout(d, detail));
            SendMessageW(hDlg, WM_USERDETAIL, 0, 0);
            Answer(kStopReset);
            ASSERT_TRUE(WaitForText(hDlg, IDC_MAIN_MESSAGE, L"Double feed"));
            ASSERT_TRUE(WaitForMainButton(d, detail, KLV_DLGTYPE_DETAIL, IDS_NO_COMMAND));
            EXPECT_EQ(L"Close", DialogDriver::ItemText(hDlg, IDOK));
            klvtest::SaveScreenshot(L"statuswindow_close_with_jobs.png", hDlg);

            DialogDriver::PressButton(hDlg, IDOK);
            d.Flush();
            EXPECT_TRUE(IsWindow(hDlg));
            EXPECT_FALSE(IsWindowVisible(hDlg));
            EXPECT_EQ(KLV_DLGTYPE_HIDEPROGRESS, Layout(d, detail));
            BOOL bPopup = FALSE;
            d.OnUiThread([&] { bPopup = detail.IsPopup(); });
            EXPECT_TRUE(bPopup);
            EXPECT_EQ(std::vector<DWORD>{4711}, ListedJobs(d, detail));

            // Once the job has left the list the same button ends the window.
            d.OnUiThread([&] {
                SendMessageW(hDlg, WM_USERDETAIL, 0, 0);
                detail.GetProgressMeter().RemoveJobAt(0);
            });
            ASSERT_TRUE(WaitForMainButton(d, detail, KLV_DLGTYPE_DETAIL, IDS_NO_COMMAND));
            DialogDriver::PressButton(hDlg, IDOK);
        },
        JobRecord(4711, 1), Quick());
    EXPECT_EQ(1, iResult);
}

struct StopCase {
    const char* name;
    const char* fields;
    UINT uMainId;
    bool bPopup;      // pressed in the popup layout, else back in the progress layout
    bool bReset;      // "rs" is sent
    bool bCancelJob;  // the printing job is cancelled
};

TEST_F(StatusWindowButtonsTest, StopButtonsCancelThePrintingJobOnlyInThePopupLayout) {
    const StopCase cases[] = {
        {"stop, popup", kStop, IDS_STOP, true, false, true},
        {"stop-reset, popup", kStopReset, IDS_INK_STOPRESET, true, true, true},
        {"stop, progress layout", kStop, IDS_STOP, false, false, false},
        {"stop-reset, progress layout", kStopReset, IDS_INK_STOPRESET, false, true, false},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        RunWhilePrinting([&](DialogDriver& d, HWND hDlg, CDetail& detail, const ScopedJobs& jobs) {
            ASSERT_TRUE(PumpUntil([&] { return Layout(d, detail) == KLV_DLGTYPE_PROGRESS; }, 9000));
            // The error pops the window up with the status's main button.
            Answer(c.fields, AnswerReset);
            ASSERT_TRUE(WaitForMainButton(d, detail, KLV_DLGTYPE_POPUP, c.uMainId));
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hDlg, IDOK)));
            if (c.bPopup && c.uMainId == IDS_STOP) klvtest::SaveScreenshot(L"statuswindow_popup_stop.png", hDlg);
            if (!c.bPopup) {
                // The error is gone: the progress layout keeps the last main button.
                Answer(kReady, AnswerReset);
                ASSERT_TRUE(WaitForMainButton(d, detail, KLV_DLGTYPE_PROGRESS, c.uMainId));
            }
            m_sim->ClearLog();
            const auto [bMain, bSub] = ClickAndReadButtons(d, hDlg, IDOK);
            EXPECT_FALSE(bMain);
            EXPECT_FALSE(bSub);
            if (c.bCancelJob) {
                EXPECT_TRUE(jobs.WaitForLog(kCancelled));
            } else {
                ASSERT_TRUE(jobs.WaitForMeterRounds(3));
                EXPECT_FALSE(jobs.Sim().Has({"cancel"}));
                EXPECT_EQ(42u, Progress(d, detail).dwJobId);
            }
            const std::vector<std::string> expected =
                c.bReset ? std::vector<std::string>{kResetBytes, kProbeBytes} : std::vector<std::string>{kProbeBytes};
            EXPECT_EQ(expected, SentCommandsUpToProbe(d, detail, *m_sim));
            PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
        });
    }
}

struct DataCancelCase {
    const char* name;
    const char* before;  // the status the job prints under until the printer asks
    int iLayout;
    const char* request;  // the same status with the printer's cancel request
};

TEST_F(StatusWindowButtonsTest, PrintersCancelRequestResetsAndCancelsTheCurrentJob) {
    const DataCancelCase cases[] = {
        {"progress layout", kReady, KLV_DLGTYPE_PROGRESS, "ST:04;CA:81;IQ:50463C28;"},
        {"popup layout", kStop, KLV_DLGTYPE_POPUP, "ST:00;ER:00;CA:81;IQ:50463C28;"},
    };
    for (const DataCancelCase& c : cases) {
        SCOPED_TRACE(c.name);
        RunWhilePrinting([&](DialogDriver& d, HWND hDlg, CDetail& detail, const ScopedJobs& jobs) {
            // A second job waits behind it (the simulation has no record of it), so that the
            // window keeps its layout once the first has gone.
            SendMessageW(hDlg, WM_USERADDJOB, 1, 4712);
            Answer(c.before, AnswerReset);
            ASSERT_TRUE(PumpUntil([&] { return Layout(d, detail) == c.iLayout; }, 9000));
            m_sim->ClearLog();
            Answer(c.request, AnswerReset);
            EXPECT_TRUE(jobs.WaitForLog(kCancelled));
            EXPECT_TRUE(PumpUntil([&] { return !SentCommands(*m_sim).empty(); }, 5000));
            const std::vector<std::string> sent = SentCommands(*m_sim);
            EXPECT_TRUE(std::all_of(sent.begin(), sent.end(), [](const std::string& s) { return s == kResetBytes; }));
            // The cancelled job empties the progress pane without the completion view.
            bool bComplete = false;
            EXPECT_TRUE(PumpUntil(
                [&] {
                    d.OnUiThread([&] { bComplete = bComplete || detail.IsShowingCompletion(); });
                    return bComplete || Progress(d, detail).dwJobId == 0;
                },
                9000));
            EXPECT_FALSE(bComplete);
            if (c.iLayout == KLV_DLGTYPE_POPUP) {
                EXPECT_EQ(KLV_DLGTYPE_POPUP, Layout(d, detail));
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, IDOK)));
            }
            EXPECT_EQ(std::vector<DWORD>{4712}, ListedJobs(d, detail));
            PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
        });
    }
}

// The printer's queue behind the spooler seam for one test: job ids in queue order; a cancel
// takes the job out and notes whether the window's buttons were enabled meanwhile.
std::vector<DWORD> g_queue;
std::vector<DWORD> g_cancelled;
HWND g_hStatusWindow = nullptr;
bool g_bButtonsEnabledDuringCancel = false;

BOOL ListQueue(LPCWSTR, DWORD dwMaxJobs, std::vector<DWORD>& jobIds) {
    jobIds.assign(g_queue.begin(), g_queue.begin() + std::min<size_t>(dwMaxJobs, g_queue.size()));
    return TRUE;
}

BOOL CancelQueued(LPCWSTR, DWORD dwJobId) {
    g_cancelled.push_back(dwJobId);
    g_queue.erase(std::remove(g_queue.begin(), g_queue.end(), dwJobId), g_queue.end());
    g_bButtonsEnabledDuringCancel = g_bButtonsEnabledDuringCancel ||
                                    IsWindowEnabled(GetDlgItem(g_hStatusWindow, IDOK)) ||
                                    IsWindowEnabled(GetDlgItem(g_hStatusWindow, IDC_SUB_BTN));
    return TRUE;
}

class ScopedTestQueue {
public:
    explicit ScopedTestQueue(std::vector<DWORD> queue) {
        g_queue = std::move(queue);
        g_cancelled.clear();
        g_bButtonsEnabledDuringCancel = false;
        m_spooler = SetSpoolerJobCalls(&kCalls);
    }
    ~ScopedTestQueue() { SetSpoolerJobCalls(&m_spooler); }
    ScopedTestQueue(const ScopedTestQueue&) = delete;
    ScopedTestQueue& operator=(const ScopedTestQueue&) = delete;

private:
    static constexpr SpoolerJobCalls kCalls{ListQueue, CancelQueued};
    SpoolerJobCalls m_spooler{};
};

class ScopedWorkOffline {
public:
    ScopedWorkOffline() { m_ok = klvprinters::SetWorkOffline(kPrinter, true); }
    ~ScopedWorkOffline() { klvprinters::SetWorkOffline(kPrinter, false); }
    bool Ok() const { return m_ok; }

private:
    bool m_ok = false;
};

TEST_F(StatusWindowButtonsTest, OfflineCancelButtonCancelsTheListedJobsOfTheQueue) {
    ScopedJobs jobs("");
    ScopedWorkOffline offline;
    ASSERT_TRUE(offline.Ok());
    ScopedTestQueue queue({501, 502, 503});
    Answer("");  // the offline printer does not answer
    RunWindow(
        KLV_DLGTYPE_PROGRESS,
        [&](DialogDriver& d, HWND hDlg, CDetail& detail) {
            g_hStatusWindow = hDlg;
            // The meter lists the first and the third of the three queued jobs.
            SendMessageW(hDlg, WM_USERADDJOB, 1, 503);
            ASSERT_EQ((std::vector<DWORD>{501, 503}), ListedJobs(d, detail));
            ASSERT_TRUE(PumpUntil(
                [&] {
                    UINT uSub = 0;
                    d.OnUiThread([&] { uSub = detail.GetView().GetSubButtonId(); });
                    return Layout(d, detail) == KLV_DLGTYPE_POPUP && uSub == IDS_INK_OFFLINE_CANCEL;
                },
                9000));
            EXPECT_EQ(L"Offline", DialogDriver::ItemText(hDlg, IDC_MAIN_MESSAGE));
            EXPECT_EQ(L"Cancel Offline Jobs", DialogDriver::ItemText(hDlg, IDC_SUB_BTN));
            EXPECT_TRUE(IsWindowVisible(GetDlgItem(hDlg, IDC_SUB_BTN)));
            klvtest::SaveScreenshot(L"statuswindow_offline_cancel.png", hDlg);

            const auto [bMain, bSub] = ClickAndReadButtons(d, hDlg, IDC_SUB_BTN);
            EXPECT_TRUE(bMain);
            EXPECT_TRUE(bSub);
            EXPECT_FALSE(g_bButtonsEnabledDuringCancel);
            EXPECT_EQ((std::vector<DWORD>{501, 503}), g_cancelled);
            EXPECT_EQ(std::vector<DWORD>{502}, g_queue);
            EXPECT_TRUE(ListedJobs(d, detail).empty());

            // An empty queue leaves nothing to cancel: the next status drops the button.
            d.OnUiThread([] { g_queue.clear(); });
            EXPECT_TRUE(PumpUntil(
                [&] {
                    UINT uSub = IDS_INK_OFFLINE_CANCEL;
                    d.OnUiThread([&] { uSub = detail.GetView().GetSubButtonId(); });
                    return uSub == 0;
                },
                9000));
            EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(GetDlgItem(hDlg, IDC_SUB_BTN)); }));
            PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
        },
        JobRecord(501, 1), Quick());
}

}  // namespace
}  // namespace swtest
