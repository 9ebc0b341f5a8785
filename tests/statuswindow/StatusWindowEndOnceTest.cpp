// Requests that other threads and programs send to the status window while its end procedure
// waits for the status thread (held inside a status read): a second end notice, a close, a
// request to show the window, to take a job or a command reply, a timer, a status result or a
// progress notice. Each is handled at once and does nothing that its row forbids (end the window
// again, show it, open a dialog, take the request, follow a job, make a new status); the window
// stays hidden, and the end under way, a quit of the host's own with a code that no request
// uses, finishes once: the window's run returns that code, no other quit is left for the host's
// loop, and the slot is free.
#include <atomic>
#include <thread>

#include "ImportCounter.h"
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

struct RequestDuringEndCase {
    const char* name;
    int iType;  // the window's type: the detail window, or the hidden window of a job's progress
    UINT uMsg;
    WPARAM wParam;
    LPARAM lParam;
    unsigned mustNot = 0;
};

class RequestDuringTheEnd : public StatusWindowTest, public testing::WithParamInterface<RequestDuringEndCase> {};

// The request sent from a thread of its own: WM_COPYDATA carries a job record of another window.
LRESULT SendRequest(HWND hDlg, const RequestDuringEndCase& c) {
    if (c.uMsg != WM_COPYDATA) return SendMessageW(hDlg, c.uMsg, c.wParam, c.lParam);
    std::vector<BYTE> record = JobRecord(kOfferedJob, 1);
    COPYDATASTRUCT cds{0, static_cast<DWORD>(record.size()), record.data()};
    return SendMessageW(hDlg, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
}

TEST_P(RequestDuringTheEnd, IsHandledAtOnceAndTheEndRunsOnce) {
    const RequestDuringEndCase& c = GetParam();
    ScopedJobs jobs("");  // the window's own job waits, listed, for as long as the test runs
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
            std::atomic<bool> bDone{false};
            std::thread sender([&] {
                lResult = SendRequest(hDlg, c);
                bDone = true;
            });
            bReturned = PumpUntil([&] { return bDone.load(); }, 10000);
            bVisible = IsWindowVisible(hDlg);
            dialogs = OtherDialogs(hDlg);
            pStatusAfter = detail.GetPrinterStatus();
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
        RequestDuringEndCase{"ProgressTimer", kProgress, WM_TIMER, IDT_PROGRESS, 0},
        RequestDuringEndCase{"WaitTimer", kProgress, WM_TIMER, IDT_WAIT, 0},
        RequestDuringEndCase{"FirstStatusTimer", kDetail, WM_TIMER, IDT_STATUS_FIRST, 0},
        RequestDuringEndCase{"StatusResult", kDetail, WM_RESULT_TQSTATUS, 1, 0, kMakeStatus},
        RequestDuringEndCase{"DeviceIdVerdict", kDetail, WM_RESULT_TQDEVICEID, static_cast<WPARAM>(-2), 0, kMakeStatus},
        RequestDuringEndCase{"ChannelVerdict", kDetail, WM_RESULT_TQSTCHANNEL, static_cast<WPARAM>(-1), 0, kMakeStatus},
        RequestDuringEndCase{"WatchdogCall", kDetail, WM_USERUPDATESTATUS, 1, 0, kMakeStatus},
        RequestDuringEndCase{"CommandReply", kDetail, WM_TQSENDREV, 0, 1},
        RequestDuringEndCase{"ProgressReport", kProgress, WM_PROGRESSIF_STATUS, 0, 0},
        RequestDuringEndCase{"WaitNotice", kProgress, WM_PROGRESSIF_WAIT, 0, kOwnJob}),
    [](const testing::TestParamInfo<RequestDuringEndCase>& info) { return info.param.name; });

}  // namespace
}  // namespace swtest
