// The status window's handling of wait notices against the job simulation: notices that arrive
// while the window is dragged, a double-sided wait held back by an error status, and the
// double-sided prompt that the hidden window follows and brings to the front, that an error
// status ends, that forged notices and the statuses without an error stop leave open, and that an
// end of the window ends without showing the window again.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "CDoubleSidesDlg.h"
#include "CScrapeDlg.h"
#include "Owners.h"
#include "Screenshot.h"
#include "StatusWindowDefs.h"
#include "StatusWindowFixture.h"

namespace swtest {
namespace {

using klvtest::DialogDriver;

constexpr DWORD kJob = 42;
constexpr DWORD kOtherJob = 99;  // a job the meter does not follow
constexpr char kPaperSavingWait[] = "id=42;doc=Report;steps=100000;waits=100\n";
constexpr char kDoubleSidedWait[] = "id=42;doc=Report;steps=100000;waits=4\n";
constexpr char kDoubleSidedCleared[] = "type=203 size=4 data=04000000";

// What the status window's thread takes from its queue for the window, in order: the wait
// notices, the wait timer's ticks and the status results (a message hook of that thread); and
// how often the window was shown (a hook of the messages sent on that thread).
class QueueLog {
public:
    struct Entry {
        UINT uMsg;
        WPARAM wParam;
        LPARAM lParam;
        bool IsNotice(DWORD dwJob) const { return uMsg == WM_PROGRESSIF_WAIT && lParam == static_cast<LPARAM>(dwJob); }
        bool IsWaitTick() const { return uMsg == WM_TIMER && wParam == IDT_WAIT; }
    };

    QueueLog(DialogDriver& d, HWND hWnd) : m_hWnd(hWnd) {
        std::lock_guard<std::mutex> lock(s_lock);
        s_pLog = this;
        d.OnUiThread([&] {
            m_hook.Reset(SetWindowsHookExW(WH_GETMESSAGE, Hook, nullptr, GetCurrentThreadId()));
            m_sentHook.Reset(SetWindowsHookExW(WH_CALLWNDPROC, SentHook, nullptr, GetCurrentThreadId()));
        });
    }
    ~QueueLog() {
        std::lock_guard<std::mutex> lock(s_lock);
        s_pLog = nullptr;
        m_hook.Close();
        m_sentHook.Close();
    }
    QueueLog(const QueueLog&) = delete;
    QueueLog& operator=(const QueueLog&) = delete;

    bool Hooked() const { return m_hook.IsValid() && m_sentHook.IsValid(); }
    // The times the window was shown (WM_SHOWWINDOW with TRUE).
    size_t Shows() const {
        std::lock_guard<std::mutex> lock(s_lock);
        return m_nShows;
    }
    std::vector<Entry> Entries() const {
        std::lock_guard<std::mutex> lock(s_lock);
        return m_entries;
    }
    // The entries from the first notice of the job on (empty while there is none).
    std::vector<Entry> FromNotice(DWORD dwJob) const {
        const std::vector<Entry> all = Entries();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].IsNotice(dwJob)) return {all.begin() + static_cast<std::ptrdiff_t>(i), all.end()};
        return {};
    }

private:
    static LRESULT CALLBACK Hook(int nCode, WPARAM wParam, LPARAM lParam) {
        const auto* pMsg = reinterpret_cast<const MSG*>(lParam);
        {
            std::lock_guard<std::mutex> lock(s_lock);
            if (nCode == HC_ACTION && wParam == PM_REMOVE && s_pLog && pMsg->hwnd == s_pLog->m_hWnd &&
                (pMsg->message == WM_PROGRESSIF_WAIT || pMsg->message == WM_RESULT_TQSTATUS ||
                 (pMsg->message == WM_TIMER && pMsg->wParam == IDT_WAIT))) {
                s_pLog->m_entries.push_back({pMsg->message, pMsg->wParam, pMsg->lParam});
            }
        }
        return CallNextHookEx(nullptr, nCode, wParam, lParam);
    }
    static LRESULT CALLBACK SentHook(int nCode, WPARAM wParam, LPARAM lParam) {
        const auto* pMsg = reinterpret_cast<const CWPSTRUCT*>(lParam);
        {
            std::lock_guard<std::mutex> lock(s_lock);
            if (nCode == HC_ACTION && s_pLog && pMsg->hwnd == s_pLog->m_hWnd && pMsg->message == WM_SHOWWINDOW &&
                pMsg->wParam)
                ++s_pLog->m_nShows;
        }
        return CallNextHookEx(nullptr, nCode, wParam, lParam);
    }

    static inline std::mutex s_lock;
    static inline QueueLog* s_pLog = nullptr;
    HWND m_hWnd;
    CHookOwner m_hook, m_sentHook;
    std::vector<Entry> m_entries;
    size_t m_nShows = 0;
};

// The wait notices and the wait timer's ticks alone.
std::vector<QueueLog::Entry> NoticesAndTicks(const std::vector<QueueLog::Entry>& entries) {
    std::vector<QueueLog::Entry> kept;
    for (const QueueLog::Entry& e : entries)
        if (e.uMsg != WM_RESULT_TQSTATUS) kept.push_back(e);
    return kept;
}

size_t CountIf(const std::vector<QueueLog::Entry>& entries, bool (*test)(const QueueLog::Entry&)) {
    size_t n = 0;
    for (const QueueLog::Entry& e : entries) n += test(e) ? 1 : 0;
    return n;
}

bool IsNotice(const QueueLog::Entry& e) { return e.uMsg == WM_PROGRESSIF_WAIT; }
bool IsStatusResult(const QueueLog::Entry& e) { return e.uMsg == WM_RESULT_TQSTATUS; }

// The meter's current wait reason, 0 when none (read on the window's thread).
DWORD WaitReason(DialogDriver& d, CDetail& detail) {
    DWORD dwReason = 0;
    d.OnUiThread([&] {
        if (!detail.GetProgressMeter().GetWaitReason(&dwReason)) dwReason = 0;
    });
    return dwReason;
}

HWND RegisteredPrompt(DialogDriver& d, CDetail& detail) {
    HWND hPrompt = nullptr;
    d.OnUiThread([&] { hPrompt = detail.GetWaitDialog(); });
    return hPrompt;
}

void Screenshot(DialogDriver& d, const wchar_t* name, HWND hWnd) {
    d.Flush();
    klvtest::SaveScreenshot(name, hWnd);
}

TEST_F(StatusWindowTest, WaitNoticesDuringADragLeaveTheLastJobForTheEndOfTheDrag) {
    ScopedJobs jobs(kPaperSavingWait);
    RunWindow(
        KLV_DLGTYPE_DETAIL,
        [&](DialogDriver& d, HWND hDlg, CDetail&) {
            ASSERT_TRUE(WaitForText(hDlg, IDC_MAIN_MESSAGE, L"Ready"));
            Screenshot(d, L"statuswindow_wait_drag.png", hDlg);
            QueueLog log(d, hDlg);
            ASSERT_TRUE(log.Hooked());
            SendMessageW(hDlg, WM_ENTERSIZEMOVE, 0, 0);
            // A notice that another program posts is not taken; the meter follows the job and
            // posts the notice of its wait.
            PostMessageW(hDlg, WM_PROGRESSIF_WAIT, 0, kOtherJob);
            ASSERT_TRUE(d.Flush());
            SendMessageW(hDlg, WM_USERADDJOB, 1, kJob);
            // The wait timer posts the notice again while the drag goes on.
            ASSERT_TRUE(PumpUntil([&] { return CountIf(log.FromNotice(kJob), IsNotice) >= 3; }, 10000));
            EXPECT_EQ(nullptr, OtherDialog(hDlg));
            // Each one carries the last job and follows a tick of the timer.
            const std::vector<QueueLog::Entry> fromNotice = NoticesAndTicks(log.FromNotice(kJob));
            for (size_t i = 1; i < fromNotice.size(); ++i) {
                if (fromNotice[i].IsWaitTick()) continue;
                EXPECT_TRUE(fromNotice[i].IsNotice(kJob)) << "notice " << i << " of job " << fromNotice[i].lParam;
                EXPECT_TRUE(fromNotice[i - 1].IsWaitTick()) << "notice " << i << " without a tick before it";
            }

            SendMessageW(hDlg, WM_EXITSIZEMOVE, 0, 0);
            HWND hAlert = WaitForOtherDialog(hDlg);
            ASSERT_NE(nullptr, hAlert);
            EXPECT_EQ(L"Paper Saving", DialogDriver::Text(hAlert));
            // The notice that opened it came with the first tick after the drag.
            const std::vector<QueueLog::Entry> all = NoticesAndTicks(log.Entries());
            ASSERT_GE(all.size(), 2u);
            EXPECT_TRUE(all.back().IsNotice(kJob));
            EXPECT_TRUE(all[all.size() - 2].IsWaitTick());
            Screenshot(d, L"statuswindow_wait_drag_papersaving.png", hAlert);
            // The alert follows the last job: its stop reaches the job.
            DialogDriver::PressButton(hAlert, CScrapeDlg::IDC_STOP);
            EXPECT_TRUE(jobs.WaitForLog("Command job=100 cancel reason=0x00080000"));
            PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
        },
        {}, Quick());
}

// Any program can post a wait notice to the window: one queued just ahead of the meter's own
// is not taken for a job of its own. One paper-saving alert opens, for the meter's job, and its
// stop reaches that job.
TEST_F(StatusWindowTest, AForgedWaitNoticeAheadOfTheMetersOwnOpensOneAlertForTheMetersJob) {
    constexpr LPARAM kForgedJob = 999;
    ScopedJobs jobs(kPaperSavingWait);
    RunWindow(
        KLV_DLGTYPE_DETAIL,
        [&](DialogDriver& d, HWND hDlg, CDetail&) {
            ASSERT_TRUE(WaitForText(hDlg, IDC_MAIN_MESSAGE, L"Ready"));
            // The meter follows the job and posts the notice of its wait.
            ASSERT_TRUE(d.QueueForgedAhead(hDlg, WM_PROGRESSIF_WAIT, kForgedJob,
                                           [&] { SendMessageW(hDlg, WM_USERADDJOB, 1, kJob); }));
            HWND hAlert = WaitForOtherDialog(hDlg);
            ASSERT_NE(nullptr, hAlert);
            ASSERT_TRUE(d.Flush());
            EXPECT_EQ(std::vector<HWND>{hAlert}, OtherDialogs(hDlg));
            Screenshot(d, L"statuswindow_wait_forged_papersaving.png", hAlert);
            DialogDriver::PressButton(hAlert, CScrapeDlg::IDC_STOP);
            EXPECT_TRUE(jobs.WaitForLog("Command job=100 cancel reason=0x00080000"));
            PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
        },
        {}, Quick());
}

TEST_F(StatusWindowTest, DoubleSidedWaitIsHeldBackWhileAnErrorShows) {
    Answer(kPaperOut);
    ScopedJobs jobs(kDoubleSidedWait);
    RunWindow(
        KLV_DLGTYPE_DETAIL,
        [&](DialogDriver& d, HWND hDlg, CDetail& detail) {
            ASSERT_TRUE(WaitForText(hDlg, IDC_MAIN_MESSAGE, L"Paper out"));
            QueueLog log(d, hDlg);
            ASSERT_TRUE(log.Hooked());
            SendMessageW(hDlg, WM_USERADDJOB, 1, kJob);
            // The meter's notice and a status result after it have been handled.
            ASSERT_TRUE(PumpUntil([&] { return CountIf(log.FromNotice(kJob), IsStatusResult) >= 1; }, 15000));
            ASSERT_TRUE(d.Flush());
            EXPECT_EQ(nullptr, OtherDialog(hDlg));
            EXPECT_EQ(4u, WaitReason(d, detail));
            EXPECT_EQ(1u, CountIf(log.Entries(), IsNotice));
            Screenshot(d, L"statuswindow_wait_error.png", hDlg);

            // Once the error is gone, the condition check sends the notice again.
            Answer(kReady);
            HWND hPrompt = WaitForOtherDialog(hDlg, 15000);
            ASSERT_NE(nullptr, hPrompt);
            EXPECT_EQ(L"Double-Sided Printing", DialogDriver::Text(hPrompt));
            EXPECT_GE(CountIf(log.Entries(), IsNotice), 2u);
            Screenshot(d, L"statuswindow_wait_error_gone_doublesided.png", hPrompt);
            DialogDriver::PressButton(hPrompt, CDoubleSidesDlg::IDC_CONTINUE);
            EXPECT_TRUE(jobs.WaitForLog(kDoubleSidedCleared));
            PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
        },
        {}, Quick());
}

// The detail window that the user has open hides itself while its job's double-sided prompt
// runs. An end asked meanwhile, alone or in one handling with the user's continue, ends the
// prompt and the window, which is not shown again after the prompt.
TEST_F(StatusWindowTest, AnEndDuringTheDoubleSidedPromptEndsTheHiddenWindowWithoutShowingIt) {
    for (const bool bContinue : {false, true}) {
        SCOPED_TRACE(bContinue ? "continue and end" : "end");
        ScopedJobs jobs(kDoubleSidedWait);
        std::optional<QueueLog> log;
        RunWindow(
            KLV_DLGTYPE_DETAIL,
            [&](DialogDriver& d, HWND hDlg, CDetail&) {
                ASSERT_TRUE(WaitForText(hDlg, IDC_MAIN_MESSAGE, L"Ready"));
                SendMessageW(hDlg, WM_USERADDJOB, 1, kJob);
                HWND hPrompt = WaitForOtherDialog(hDlg, 15000);
                ASSERT_NE(nullptr, hPrompt);
                ASSERT_FALSE(IsWindowVisible(hDlg));
                log.emplace(d, hDlg);
                ASSERT_TRUE(log->Hooked());
                ASSERT_TRUE(d.OnUiThread([&] {
                    if (bContinue)
                        SendMessageW(hPrompt, WM_COMMAND, MAKEWPARAM(CDoubleSidesDlg::IDC_CONTINUE, BN_CLICKED),
                                     reinterpret_cast<LPARAM>(GetDlgItem(hPrompt, CDoubleSidesDlg::IDC_CONTINUE)));
                    SendMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
                }));
            },
            {}, Quick());
        ASSERT_TRUE(log.has_value());
        EXPECT_EQ(0u, log->Shows()) << "the ending window showed itself after the prompt";
    }
}

// A progress window whose job waits for the double-sided prompt: drive works on the window
// once the prompt shows, registered with it.
class DoubleSidedPromptTest : public StatusWindowTest {
protected:
    void RunPrompt(const std::function<void(DialogDriver&, HWND, CDetail&, HWND)>& drive) {
        RunWindow(
            KLV_DLGTYPE_PROGRESS,
            [&](DialogDriver& d, HWND hDlg, CDetail& detail) {
                HWND hPrompt = WaitForOtherDialog(hDlg, 12000);
                ASSERT_NE(nullptr, hPrompt);
                ASSERT_EQ(hPrompt, RegisteredPrompt(d, detail));
                drive(d, hDlg, detail, hPrompt);
            },
            JobRecord(kJob, 1), Quick());
    }
};

TEST_F(DoubleSidedPromptTest, HiddenWindowFollowsAndRaisesThePromptThatAnErrorEnds) {
    ScopedJobs jobs(kDoubleSidedWait);
    RunPrompt([&](DialogDriver& d, HWND hDlg, CDetail& detail, HWND hPrompt) {
        EXPECT_FALSE(IsWindowVisible(hDlg));
        Screenshot(d, L"statuswindow_wait_doublesided.png", hPrompt);

        // The hidden window goes where the prompt's move puts it (the prompt's client area).
        SetWindowPos(hPrompt, nullptr, 40, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        POINT origin{0, 0};
        ClientToScreen(hPrompt, &origin);
        RECT rcPrompt{}, rcStatus{};
        GetWindowRect(hPrompt, &rcPrompt);
        GetWindowRect(hDlg, &rcStatus);
        EXPECT_EQ(40, rcPrompt.left);
        EXPECT_EQ(origin.x, rcStatus.left);
        EXPECT_EQ(origin.y, rcStatus.top);

        // Activating the hidden window brings the prompt to the front instead.
        HWND hActive = nullptr;
        d.OnUiThread([&] {
            SetActiveWindow(hDlg);
            hActive = GetActiveWindow();
        });
        EXPECT_EQ(hPrompt, hActive);
        EXPECT_EQ(hPrompt, GetForegroundWindow());
        EXPECT_FALSE(IsWindowVisible(hDlg));

        // An error status ends the prompt; the reason stays pending and the job goes on.
        Answer(kPaperOut);
        ASSERT_TRUE(PumpUntil([&] { return !IsWindow(hPrompt); }, 12000));
        EXPECT_EQ(nullptr, RegisteredPrompt(d, detail));
        EXPECT_EQ(4u, WaitReason(d, detail));
        EXPECT_FALSE(jobs.Sim().Has({"cancel"}));
        EXPECT_FALSE(jobs.Sim().Has({kDoubleSidedCleared}));
        EXPECT_TRUE(WaitForText(hDlg, IDC_MAIN_MESSAGE, L"Paper out"));
        EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(hDlg) != FALSE; }));
        Screenshot(d, L"statuswindow_wait_prompt_ended.png", hDlg);
        PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    });
}

// Progress messages that another program posts to the prompt neither end it nor reach the
// window; the prompt still goes on when the user continues.
TEST_F(DoubleSidedPromptTest, ForgedNoticesLeaveThePromptOpen) {
    constexpr LPARAM kForgedJob = 999;
    ScopedJobs jobs(kDoubleSidedWait);
    RunPrompt([&](DialogDriver& d, HWND hDlg, CDetail& detail, HWND hPrompt) {
        QueueLog log(d, hDlg);
        ASSERT_TRUE(log.Hooked());
        // The driver's thread forges them.
        PostMessageW(hPrompt, WM_PROGRESSIF_WAIT, 0, kForgedJob);
        PostMessageW(hPrompt, WM_PROGRESSIF_STATUS, 0, kForgedJob);
        ASSERT_TRUE(d.Flush());
        EXPECT_TRUE(IsWindow(hPrompt) && IsWindowVisible(hPrompt));
        EXPECT_EQ(hPrompt, RegisteredPrompt(d, detail));
        EXPECT_EQ(0u, CountIf(log.Entries(), IsNotice)) << "a notice reached the window";
        EXPECT_EQ(4u, WaitReason(d, detail));
        Screenshot(d, L"statuswindow_wait_doublesided_forged.png", hPrompt);

        DialogDriver::PressButton(hPrompt, CDoubleSidesDlg::IDC_CONTINUE);
        EXPECT_TRUE(jobs.WaitForLog(kDoubleSidedCleared));
        PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    });
}

// The requests that end the window and stop the meter's worker with it.
struct EndRequest {
    const char* name;
    UINT uMsg;
    WPARAM wParam;
};
constexpr EndRequest kMeterEndingRequests[] = {
    {"suspend", WM_POWERBROADCAST, PBT_APMSUSPEND},
    {"end of session", WM_ENDSESSION, TRUE},
};

// The user continues and the window is asked to end at once: the continue reaches the job before
// the end stops the meter's worker.
TEST_F(DoubleSidedPromptTest, AContinueJustBeforeAnEndReachesTheJob) {
    for (const EndRequest& request : kMeterEndingRequests) {
        SCOPED_TRACE(request.name);
        ScopedJobs jobs(kDoubleSidedWait);
        RunPrompt([&](DialogDriver&, HWND hDlg, CDetail&, HWND hPrompt) {
            DialogDriver::PressButton(hPrompt, CDoubleSidesDlg::IDC_CONTINUE);
            PostMessageW(hDlg, request.uMsg, request.wParam, 0);
        });
        // The meter's worker has ended with the window: what it passed on to the job is logged.
        EXPECT_TRUE(jobs.Sim().Has({kDoubleSidedCleared})) << "the continue never reached the job";
    }
}

// The end arrives while the user's continue is still being carried out: the window's thread takes
// the continue and the end in one handling, before the prompt's loop has returned the answer. The
// window carries the answer out first and then ends: the continue reaches the job, nothing is
// cancelled, and the window ends.
TEST_F(DoubleSidedPromptTest, AnEndWhileTheContinueIsCarriedOutWaitsForIt) {
    for (const EndRequest& request : kMeterEndingRequests) {
        SCOPED_TRACE(request.name);
        ScopedJobs jobs(kDoubleSidedWait);
        RunPrompt([&](DialogDriver& d, HWND hDlg, CDetail&, HWND hPrompt) {
            ASSERT_TRUE(d.OnUiThread([&] {
                SendMessageW(hPrompt, WM_COMMAND, MAKEWPARAM(CDoubleSidesDlg::IDC_CONTINUE, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(hPrompt, CDoubleSidesDlg::IDC_CONTINUE)));
                SendMessageW(hDlg, request.uMsg, request.wParam, 0);
            }));
        });
        // The meter's worker has ended with the window: what it passed on to the job is logged.
        EXPECT_TRUE(jobs.Sim().Has({kDoubleSidedCleared})) << "the continue never reached the job";
        EXPECT_FALSE(jobs.Sim().Has({"cancel"}));
    }
}

// A status that pops the window up but, with no error stop, leaves the double-sided prompt open.
struct PromptStatusCase {
    const char* name;
    const char* fields;  // the printer's reply
    int iStatusNo;
    bool bShowsWindow;  // the hidden status window pops up beside the prompt
};

class DoubleSidedPromptStatusTest : public DoubleSidedPromptTest,
                                    public testing::WithParamInterface<PromptStatusCase> {};

TEST_P(DoubleSidedPromptStatusTest, PromptStaysThroughTheStatus) {
    const PromptStatusCase& c = GetParam();
    ScopedJobs jobs(kDoubleSidedWait);
    RunPrompt([&](DialogDriver& d, HWND hDlg, CDetail& detail, HWND hPrompt) {
        Answer(c.fields);
        ASSERT_TRUE(PumpUntil([&] { return StatusNo(d, detail) == c.iStatusNo; }, 12000));
        int iNotify = 0;
        d.OnUiThread([&] { iNotify = detail.IsNotifyStatus(detail.GetPrinterStatus(), nullptr, nullptr); });
        EXPECT_EQ(1, iNotify) << "the status does not pop the window up";
        // The condition check of that status has run: the prompt is open and registered,
        // the reason pending and the job untouched; the window took the popup layout, and
        // shows only for the statuses that keep it beside the prompt.
        ASSERT_TRUE(IsWindowVisible(hPrompt));
        EXPECT_EQ(hPrompt, RegisteredPrompt(d, detail));
        EXPECT_EQ(4u, WaitReason(d, detail));
        EXPECT_FALSE(jobs.Sim().Has({"cancel"}));
        EXPECT_FALSE(jobs.Sim().Has({kDoubleSidedCleared}));
        EXPECT_EQ(KLV_DLGTYPE_POPUP, Layout(d, detail));
        EXPECT_EQ(c.bShowsWindow, IsWindowVisible(hDlg) != FALSE);
        const std::wstring name = L"statuswindow_wait_doublesided_status" + std::to_wstring(c.iStatusNo);
        if (c.bShowsWindow) Screenshot(d, (name + L"_window.png").c_str(), hDlg);
        Screenshot(d, (name + L".png").c_str(), hPrompt);

        DialogDriver::PressButton(hPrompt, CDoubleSidesDlg::IDC_CONTINUE);
        EXPECT_TRUE(jobs.WaitForLog(kDoubleSidedCleared));
        PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    });
}

INSTANTIATE_TEST_SUITE_P(Statuses, DoubleSidedPromptStatusTest,
                         testing::Values(PromptStatusCase{"InkLow", "ST:04;WR:10;IQ:50463C28;", 20, true},
                                         PromptStatusCase{"UnknownState", "ST:05;IQ:50463C28;", 21, false},
                                         PromptStatusCase{"MaintenanceBoxNearlyFull", "ST:04;WR:20;IQ:50463C28;", 32,
                                                          true}),
                         [](const testing::TestParamInfo<PromptStatusCase>& info) { return info.param.name; });

}  // namespace
}  // namespace swtest
