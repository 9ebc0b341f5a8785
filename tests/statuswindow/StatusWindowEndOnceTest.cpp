// Requests that other threads and programs send to the status window while its end procedure
// waits for the status thread (held inside a status read): a second end notice, a close, a
// request to show the window, to take a job or a command reply, a timer, a status result or a
// progress notice. Each is handled at once without anything the end takes down, the window stays
// hidden, and the end under way finishes once: the window's run returns the first end's code and
// its slot is free.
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

struct RequestDuringEndCase {
    const char* name;
    int iType;  // the window's type: the detail window, or the hidden window of a job's progress
    UINT uMsg;
    WPARAM wParam;
    LPARAM lParam;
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

            // The first end: its procedure stops the status thread and waits for it, handling
            // the messages sent meanwhile.
            PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
            ASSERT_TRUE(PumpUntil([&] { return !pStatus->IsThreadRunning(); }, 8000))
                << "the end procedure did not stop the status thread";
            std::atomic<bool> bDone{false};
            std::thread sender([&] {
                lResult = SendRequest(hDlg, c);
                bDone = true;
            });
            bReturned = PumpUntil([&] { return bDone.load(); }, 10000);
            bVisible = IsWindowVisible(hDlg);
            pauses.Release();
            sender.join();
        },
        c.iType == KLV_DLGTYPE_PROGRESS ? JobRecord(kOwnJob, 1) : std::vector<BYTE>{}, Quick());
    EXPECT_TRUE(bReturned) << "the request waited for the end under way";
    EXPECT_FALSE(bVisible) << "the request showed the ending window";
    EXPECT_EQ(2, iResult) << "the first end's code";
    EXPECT_EQ(0u, klvtest::StatusWindowSlot(kPrinter));
    if (c.uMsg == WM_COPYDATA) EXPECT_EQ(0, lResult) << "the ending window took the job record";
    EXPECT_FALSE(jobs.Sim().Has({"Open ", "job=4712 "})) << "the ending window followed an offered job";
}

constexpr int kDetail = KLV_DLGTYPE_DETAIL;
constexpr int kProgress = KLV_DLGTYPE_PROGRESS;

INSTANTIATE_TEST_SUITE_P(
    Sent, RequestDuringTheEnd,
    testing::Values(RequestDuringEndCase{"Suspend", kDetail, WM_POWERBROADCAST, PBT_APMSUSPEND, 0},
                    RequestDuringEndCase{"EndOfSession", kProgress, WM_ENDSESSION, TRUE, 0},
                    RequestDuringEndCase{"Close", kDetail, WM_CLOSE, 0, 0},
                    RequestDuringEndCase{"CloseButton", kDetail, WM_COMMAND, IDC_MAIN_BTN, 0},
                    RequestDuringEndCase{"VersionDialog", kDetail, WM_SYSCOMMAND, IDM_VERSION, 0},
                    RequestDuringEndCase{"ShowPopup", kProgress, WM_USERSHOWPOPUP, 0, 0},
                    RequestDuringEndCase{"ShowDetail", kProgress, WM_USERDETAIL, 0, 0},
                    RequestDuringEndCase{"JobRecord", kProgress, WM_COPYDATA, 0, 0},
                    RequestDuringEndCase{"AddJob", kProgress, WM_USERADDJOB, 1, kOfferedJob},
                    RequestDuringEndCase{"ProgressTimer", kProgress, WM_TIMER, IDT_PROGRESS, 0},
                    RequestDuringEndCase{"WaitTimer", kProgress, WM_TIMER, IDT_WAIT, 0},
                    RequestDuringEndCase{"FirstStatusTimer", kDetail, WM_TIMER, IDT_STATUS_FIRST, 0},
                    RequestDuringEndCase{"StatusResult", kDetail, WM_RESULT_TQSTATUS, 1, 0},
                    RequestDuringEndCase{"DeviceIdVerdict", kDetail, WM_RESULT_TQDEVICEID, static_cast<WPARAM>(-2), 0},
                    RequestDuringEndCase{"ChannelVerdict", kDetail, WM_RESULT_TQSTCHANNEL, static_cast<WPARAM>(-1), 0},
                    RequestDuringEndCase{"WatchdogCall", kDetail, WM_USERUPDATESTATUS, 1, 0},
                    RequestDuringEndCase{"CommandReply", kDetail, WM_TQSENDREV, 0, 1},
                    RequestDuringEndCase{"ProgressReport", kProgress, WM_PROGRESSIF_STATUS, 0, 0},
                    RequestDuringEndCase{"WaitNotice", kProgress, WM_PROGRESSIF_WAIT, 0, kOwnJob}),
    [](const testing::TestParamInfo<RequestDuringEndCase>& info) { return info.param.name; });

}  // namespace
}  // namespace swtest
