// Requests that other threads and programs send to the status window while its end procedure
// waits for the status thread (held inside a status read): a second end notice, a close, a
// request to show the window, to take a job or a command reply, a timer, a status result or a
// progress notice. A timer's tick, a progress notice or a command reply is the window's own: its
// timer runs, the meter posted the notice or the command channel queued the reply before the end,
// and the window did not take it. Each request is handled at once and does nothing that its row
// forbids (end the window again, show it, open a dialog, take the request, follow a job, make a
// new status) nor anything else to what the window holds (its job's progress and completion
// view, its first status period, the command reply, a wait notice handed on to itself); the
// window stays hidden, and the end under way, a quit of the host's own with a code that no
// request uses, finishes once: the window's run returns that code, no other quit is left for the
// host's loop, and the slot is free.
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

#include "CModelSettings.h"
#include "ImportCounter.h"
#include "ModuleState.h"
#include "Owners.h"
#include "PrinterMapRecords.h"
#include "StatusWindowDefs.h"
#include "StatusWindowFixture.h"

namespace swtest {
namespace {

using klvtest::DialogDriver;

// The printer simulator's pause of a read with a "delay" rule: a held call keeps the status
// thread inside the read.
using SimulatorPauses = klvtest::ImportCounter<struct SimulatorPauseTag, decltype(::Sleep)>;

constexpr DWORD kOwnJob = 4711;
constexpr DWORD kOfferedJob = 4712;
// The first end's code: the window ends with 1 or 2.
constexpr int kFirstEndCode = 7;

// What a request must not do during the end, besides showing the window or waiting for the end.
enum MustNot : unsigned {
    kEndAgain = 1,     // end the window again: a quit of another code for the host's loop
    kOpenDialog = 2,   // open a dialog
    kTake = 4,         // take a request of a second start (it is answered 0)
    kFollowJob = 8,    // follow the offered job
    kMakeStatus = 16,  // make a new status
};

// What the window has of its own when the end begins, a message of the row's kind that it has
// not taken: the request is the last such message, sent again during the end.
enum class Own {
    Nothing,
    CompletionTimer,   // a finished job's completion view waits for its progress timer
    WaitTimer,         // a wait notice came during a drag: the wait timer hands it on later
    FirstStatusTimer,  // the first status period runs: no status came yet
    MeterReport,       // the meter posted a report of the job it follows
    MeterWaitNotice,   // the meter posted the wait notice of its job; the window is minimized
    CommandReply,      // the command channel queued a printer reply
};

struct RequestDuringEndCase {
    const char* name;
    int iType;  // the window's type: the detail window, or the hidden window of a job's progress
    UINT uMsg;
    WPARAM wParam;
    LPARAM lParam;
    unsigned mustNot = 0;
    Own own = Own::Nothing;
};

// The job simulation's script for the window's own job (kOwnJob).
const char* JobScript(Own own) {
    switch (own) {
    case Own::CompletionTimer: return "id=4711;doc=Report;steps=3\n";
    case Own::MeterReport: return "id=4711;doc=Report;steps=100000\n";
    case Own::WaitTimer:
    case Own::MeterWaitNotice: return "id=4711;doc=Report;steps=100000;waits=100\n";  // paper saving
    default: return "";  // the job waits, listed, for as long as the test runs
    }
}

// The status window's messages of one kind (WM_TIMER: of one timer) held back from it: a hook of
// the thread that runs the window turns each one that the thread takes from its queue into
// WM_NULL. A timer stays set and due, a notice posted by the meter and a reply queued by the
// command channel stay untaken, for as long as the test runs.
class HeldBack {
public:
    HeldBack(UINT uMsg, WPARAM wTimer) : m_uMsg(uMsg), m_wTimer(wTimer) {
        std::lock_guard<std::mutex> lock(s_lock);
        s_pHeld = this;
        m_hook.Reset(SetWindowsHookExW(WH_GETMESSAGE, Hook, nullptr, GetCurrentThreadId()));
    }
    ~HeldBack() {
        std::lock_guard<std::mutex> lock(s_lock);
        s_pHeld = nullptr;
        m_hook.Close();
    }
    HeldBack(const HeldBack&) = delete;
    HeldBack& operator=(const HeldBack&) = delete;

    bool Hooked() const { return m_hook.IsValid(); }
    // Waits until one was held back; the last one held back.
    std::optional<MSG> WaitForOne(DWORD dwTimeoutMs = 10000) const {
        PumpUntil([&] { return Last().has_value(); }, dwTimeoutMs);
        return Last();
    }
    std::optional<MSG> Last() const {
        std::lock_guard<std::mutex> lock(s_lock);
        return m_last;
    }

private:
    static LRESULT CALLBACK Hook(int nCode, WPARAM wParam, LPARAM lParam) {
        auto* pMsg = reinterpret_cast<MSG*>(lParam);
        {
            std::lock_guard<std::mutex> lock(s_lock);
            // The status window is the dialog with the main message.
            if (nCode == HC_ACTION && wParam == PM_REMOVE && s_pHeld && pMsg->message == s_pHeld->m_uMsg &&
                (pMsg->message != WM_TIMER || pMsg->wParam == s_pHeld->m_wTimer) &&
                GetDlgItem(pMsg->hwnd, IDC_MAIN_MESSAGE)) {
                s_pHeld->m_last = *pMsg;
                pMsg->message = WM_NULL;
            }
        }
        return CallNextHookEx(nullptr, nCode, wParam, lParam);
    }

    static inline std::mutex s_lock;
    static inline HeldBack* s_pHeld = nullptr;
    const UINT m_uMsg;
    const WPARAM m_wTimer;
    CHookOwner m_hook;
    std::optional<MSG> m_last;
};

// What the window holds that a request during the end must leave as it is (read on its thread).
struct Holdings {
    DWORD dwProgressJob = 0;
    DWORD dwProgressDone = 0;
    BOOL bCompletion = FALSE;
    BOOL bFirstStatus = FALSE;
    bool bReplyQueued = false;
    bool bWaitNoticeQueued = false;  // a wait notice for the window waits in its queue
};

Holdings ReadHoldings(DialogDriver& d, HWND hDlg, CDetail& detail) {
    Holdings h;
    d.OnUiThread([&] {
        ProgressData progress{};
        detail.GetProgressInfo().GetProgressData(&progress);
        h.dwProgressJob = progress.dwJobId;
        h.dwProgressDone = progress.dwProgress[0];
        h.bCompletion = detail.IsShowingCompletion();
        h.bFirstStatus = detail.IsFirstStatus();
        TqCommandRecord record;
        h.bReplyQueued = detail.GetCommandChannel() && detail.GetCommandChannel()->GetReply(record);
        // A quit comes whatever the filter says.
        MSG msg{};
        h.bWaitNoticeQueued = PeekMessageW(&msg, hDlg, WM_PROGRESSIF_WAIT, WM_PROGRESSIF_WAIT, PM_NOREMOVE) &&
                              msg.message == WM_PROGRESSIF_WAIT;
    });
    return h;
}

class RequestDuringTheEnd : public StatusWindowTest, public testing::WithParamInterface<RequestDuringEndCase> {
protected:
    // Gives the running window what it has of its own when the end begins; the message of the
    // row's kind that it has not taken.
    std::optional<MSG> PrepareOwn(Own own, DialogDriver& d, HWND hDlg, CDetail& detail, const HeldBack& held);
};

std::optional<MSG> RequestDuringTheEnd::PrepareOwn(Own own, DialogDriver& d, HWND hDlg, CDetail& detail,
                                                   const HeldBack& held) {
    switch (own) {
    case Own::WaitTimer:
        SendMessageW(hDlg, WM_ENTERSIZEMOVE, 0, 0);
        SendMessageW(hDlg, WM_USERADDJOB, 1, kOwnJob);
        break;
    case Own::MeterWaitNotice: SendMessageW(hDlg, WM_USERADDJOB, 1, kOwnJob); break;
    case Own::CommandReply: SentCommandsUpToProbe(d, detail, *m_sim); break;
    default: break;
    }
    std::optional<MSG> pending = held.WaitForOne();
    if (!pending) return pending;
    const Holdings h = ReadHoldings(d, hDlg, detail);
    switch (own) {
    case Own::CompletionTimer: EXPECT_TRUE(h.bCompletion) << "no completion view"; break;
    case Own::FirstStatusTimer: EXPECT_FALSE(h.bFirstStatus) << "the first status period is over"; break;
    case Own::MeterReport: EXPECT_EQ(0u, h.dwProgressJob) << "the window took a report"; break;
    case Own::MeterWaitNotice:
        // A wait notice restores a minimized window.
        ShowWindow(hDlg, SW_MINIMIZE);
        EXPECT_TRUE(IsIconic(hDlg));
        break;
    case Own::CommandReply: EXPECT_TRUE(h.bReplyQueued) << "no command reply queued"; break;
    default: break;
    }
    EXPECT_FALSE(h.bWaitNoticeQueued);
    return pending;
}

// The request sent from a thread of its own: WM_COPYDATA carries a job record of another window;
// a message of the window's own is sent again as it came.
LRESULT SendRequest(HWND hDlg, const RequestDuringEndCase& c, const std::optional<MSG>& own) {
    if (own) return SendMessageW(hDlg, own->message, own->wParam, own->lParam);
    if (c.uMsg != WM_COPYDATA) return SendMessageW(hDlg, c.uMsg, c.wParam, c.lParam);
    std::vector<BYTE> record = JobRecord(kOfferedJob, 1);
    COPYDATASTRUCT cds{0, static_cast<DWORD>(record.size()), record.data()};
    return SendMessageW(hDlg, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
}

TEST_P(RequestDuringTheEnd, IsHandledAtOnceAndTheEndRunsOnce) {
    const RequestDuringEndCase& c = GetParam();
    ScopedJobs jobs(JobScript(c.own));
    std::optional<HeldBack> held;
    if (c.own != Own::Nothing) held.emplace(c.uMsg, c.wParam);
    if (c.own == Own::FirstStatusTimer) {
        // The printer does not answer until the end; the next test's set-up reads the settings again.
        Answer("");
        pModelSettings->CommErrDisableTime = 100;
    }
    std::optional<MSG> own;
    Holdings before, after;
    bool bReturned = false;
    BOOL bVisible = TRUE;
    LRESULT lResult = -1;
    std::vector<HWND> dialogs;
    const CPrinterStatus* pStatusBefore = nullptr;
    const CPrinterStatus* pStatusAfter = nullptr;
    std::vector<DWORD> listed;
    const int iResult = RunWindow(
        c.iType,
        [&](DialogDriver& d, HWND hDlg, CDetail& detail) {
            ASSERT_TRUE(WaitForStatusRounds(d, 1));
            if (held) {
                ASSERT_TRUE(held->Hooked());
                own = PrepareOwn(c.own, d, hDlg, detail, *held);
                ASSERT_TRUE(own.has_value()) << "the window has nothing of its own pending";
            }
            const CDetailTqStatus* pStatus = nullptr;
            d.OnUiThread([&] { pStatus = detail.GetStatusThread(); });
            ASSERT_NE(nullptr, pStatus);
            HMODULE hSimulator = GetModuleHandleW(L"tqapi32.dll");
            ASSERT_NE(nullptr, hSimulator);
            Answer(kReady, [](tqsim::SimulatedPrinter& sim) { sim.Rule("TQGetStatus.read", "delay 1"); });
            SimulatorPauses pauses(hSimulator, "kernel32.dll", "Sleep");
            ASSERT_TRUE(pauses.Ok());
            pauses.Hold(30000);
            ASSERT_TRUE(PumpUntil([&] { return pauses.Calls() > 0; }, 8000)) << "no status read";

            // The first end, the host's own quit: its end procedure stops the status thread and
            // waits for it, handling the messages sent meanwhile.
            PostThreadMessageW(GetWindowThreadProcessId(hDlg, nullptr), WM_QUIT, kFirstEndCode, 0);
            ASSERT_TRUE(PumpUntil([&] { return !pStatus->IsThreadRunning(); }, 8000))
                << "the end procedure did not stop the status thread";
            // The window's thread waits inside the end procedure, which takes no posted status
            // result: the status is read as it stands.
            pStatusBefore = detail.GetPrinterStatus();
            before = ReadHoldings(d, hDlg, detail);
            std::atomic<bool> bDone{false};
            std::thread sender([&] {
                lResult = SendRequest(hDlg, c, own);
                bDone = true;
            });
            bReturned = PumpUntil([&] { return bDone.load(); }, 10000);
            bVisible = IsWindowVisible(hDlg);
            dialogs = OtherDialogs(hDlg);
            pStatusAfter = detail.GetPrinterStatus();
            after = ReadHoldings(d, hDlg, detail);
            listed = ListedJobs(d, detail);
            for (HWND hDialog : dialogs) PostMessageW(hDialog, WM_CLOSE, 0, 0);
            pauses.Release();
            sender.join();
        },
        c.iType == KLV_DLGTYPE_PROGRESS ? JobRecord(kOwnJob, 1) : std::vector<BYTE>{}, Quick());
    MSG quit{};
    const bool bQuitLeft = PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
    EXPECT_TRUE(bReturned) << "the request waited for the end under way";
    EXPECT_FALSE(bVisible) << "the request showed the ending window";
    EXPECT_EQ(kFirstEndCode, iResult) << "the first end's code";
    EXPECT_EQ(0u, klvtest::StatusWindowSlot(kPrinter));
    if (c.mustNot & kEndAgain) {
        EXPECT_FALSE(bQuitLeft && static_cast<int>(quit.wParam) != kFirstEndCode)
            << "the request ended the window again with code " << quit.wParam;
    }
    if (c.mustNot & kOpenDialog) EXPECT_TRUE(dialogs.empty()) << "the request opened a dialog";
    if (c.mustNot & kTake) EXPECT_EQ(0, lResult) << "the ending window took the request";
    if (c.mustNot & kFollowJob) {
        EXPECT_EQ(std::vector<DWORD>{kOwnJob}, listed) << "the ending window listed an offered job";
        EXPECT_FALSE(jobs.Sim().Has({"Open ", "job=4712 "})) << "the ending window followed an offered job";
    }
    if (c.mustNot & kMakeStatus) EXPECT_EQ(pStatusBefore, pStatusAfter) << "the ending window made a new status";
    EXPECT_EQ(before.dwProgressJob, after.dwProgressJob) << "the ending window read its job's status";
    EXPECT_EQ(before.dwProgressDone, after.dwProgressDone) << "the ending window read its job's status";
    EXPECT_EQ(before.bCompletion, after.bCompletion) << "the ending window ended its completion view";
    EXPECT_EQ(before.bFirstStatus, after.bFirstStatus) << "the ending window ended its first status period";
    EXPECT_EQ(before.bReplyQueued, after.bReplyQueued) << "the ending window took the command reply";
    EXPECT_FALSE(after.bWaitNoticeQueued) << "the ending window handed a wait notice on to itself";
}

constexpr int kDetail = KLV_DLGTYPE_DETAIL;
constexpr int kProgress = KLV_DLGTYPE_PROGRESS;

INSTANTIATE_TEST_SUITE_P(
    Sent, RequestDuringTheEnd,
    testing::Values(
        RequestDuringEndCase{"Suspend", kDetail, WM_POWERBROADCAST, PBT_APMSUSPEND, 0, kEndAgain},
        RequestDuringEndCase{"EndOfSession", kProgress, WM_ENDSESSION, TRUE, 0, kEndAgain},
        RequestDuringEndCase{"Close", kDetail, WM_CLOSE, 0, 0, kEndAgain},
        RequestDuringEndCase{"CloseButton", kDetail, WM_COMMAND, IDC_MAIN_BTN, 0, kEndAgain},
        RequestDuringEndCase{"VersionDialog", kDetail, WM_SYSCOMMAND, IDM_VERSION, 0, kOpenDialog},
        RequestDuringEndCase{"ShowPopup", kDetail, WM_USERSHOWPOPUP, 0, 0, kTake},
        RequestDuringEndCase{"ShowDetail", kProgress, WM_USERDETAIL, 0, 0, kTake},
        RequestDuringEndCase{"JobRecord", kProgress, WM_COPYDATA, 0, 0, kTake | kFollowJob},
        RequestDuringEndCase{"AddJob", kProgress, WM_USERADDJOB, 1, kOfferedJob, kFollowJob},
        RequestDuringEndCase{"ProgressTimer", kProgress, WM_TIMER, IDT_PROGRESS, 0, 0, Own::CompletionTimer},
        RequestDuringEndCase{"WaitTimer", kDetail, WM_TIMER, IDT_WAIT, 0, 0, Own::WaitTimer},
        RequestDuringEndCase{"FirstStatusTimer", kDetail, WM_TIMER, IDT_STATUS_FIRST, 0, 0, Own::FirstStatusTimer},
        RequestDuringEndCase{"StatusResult", kDetail, WM_RESULT_TQSTATUS, 1, 0, kMakeStatus},
        RequestDuringEndCase{"DeviceIdVerdict", kDetail, WM_RESULT_TQDEVICEID, static_cast<WPARAM>(-2), 0, kMakeStatus},
        RequestDuringEndCase{"ChannelVerdict", kDetail, WM_RESULT_TQSTCHANNEL, static_cast<WPARAM>(-1), 0, kMakeStatus},
        RequestDuringEndCase{"WatchdogCall", kDetail, WM_USERUPDATESTATUS, 1, 0, kMakeStatus},
        RequestDuringEndCase{"CommandReply", kDetail, WM_TQSENDREV, 0, 0, 0, Own::CommandReply},
        RequestDuringEndCase{"ProgressReport", kProgress, WM_PROGRESSIF_STATUS, 0, 0, 0, Own::MeterReport},
        RequestDuringEndCase{"WaitNotice", kDetail, WM_PROGRESSIF_WAIT, 0, 0, 0, Own::MeterWaitNotice}),
    [](const testing::TestParamInfo<RequestDuringEndCase>& info) { return info.param.name; });

}  // namespace
}  // namespace swtest
