// The status window's end while a system loop runs on it or on a dialog inside it (a move, the
// system menu), and its end on a WM_QUIT that no loop asked for: the window's run returns, its end
// procedure frees the printer's status window slot in the shared map, and a request made after the
// system loop is over still ends the window.
#include <string>
#include <vector>

#include "HostQuit.h"
#include "PrinterMapRecords.h"
#include "StatusWindowDefs.h"
#include "StatusWindowFixture.h"

namespace swtest {
namespace {

using klvtest::DialogDriver;
using SystemLoop = klvtest::DialogDriver::SystemLoop;

// The window is ready and holds its printer's slot.
void ExpectReadyAndInTheMap(HWND hDlg) {
    ASSERT_TRUE(WaitForText(hDlg, IDC_MAIN_MESSAGE, L"Ready"));
    ASSERT_NE(0u, klvtest::StatusWindowSlot(kPrinter)) << "the window holds no slot";
}

struct SystemLoopEndCase {
    const char* name;
    SystemLoop loop;
    UINT uMsg;  // the request, posted while the loop runs
    WPARAM wParam;
};

class EndDuringSystemLoop : public StatusWindowTest, public testing::WithParamInterface<SystemLoopEndCase> {};

TEST_P(EndDuringSystemLoop, TheWindowEndsAndFreesItsSlot) {
    const SystemLoopEndCase& c = GetParam();
    const int iResult = RunWindow(KLV_DLGTYPE_DETAIL, [&](DialogDriver& d, HWND hDlg, CDetail&) {
        ASSERT_NO_FATAL_FAILURE(ExpectReadyAndInTheMap(hDlg));
        ASSERT_TRUE(d.EnterSystemLoop(hDlg, c.loop));
        PostMessageW(hDlg, c.uMsg, c.wParam, 0);
    });
    EXPECT_EQ(2, iResult) << "the status window's own end did not run";
    EXPECT_EQ(0u, klvtest::StatusWindowSlot(kPrinter));
}

INSTANTIATE_TEST_SUITE_P(
    Requests, EndDuringSystemLoop,
    testing::Values(SystemLoopEndCase{"SuspendDuringAMove", SystemLoop::Move, WM_POWERBROADCAST, PBT_APMSUSPEND},
                    SystemLoopEndCase{"EndOfSessionDuringAMove", SystemLoop::Move, WM_ENDSESSION, TRUE},
                    SystemLoopEndCase{"SuspendInTheSystemMenu", SystemLoop::Menu, WM_POWERBROADCAST, PBT_APMSUSPEND},
                    SystemLoopEndCase{"EndOfSessionInTheSystemMenu", SystemLoop::Menu, WM_ENDSESSION, TRUE}),
    [](const testing::TestParamInfo<SystemLoopEndCase>& info) { return info.param.name; });

TEST_F(StatusWindowTest, VersionDialogClosedDuringItsMoveEndsAndALaterSuspendEndsTheWindow) {
    const int iResult = RunWindow(KLV_DLGTYPE_DETAIL, [&](DialogDriver& d, HWND hDlg, CDetail&) {
        ASSERT_NO_FATAL_FAILURE(ExpectReadyAndInTheMap(hDlg));
        PostMessageW(hDlg, WM_SYSCOMMAND, IDM_VERSION, 0);
        HWND hVersion = WaitForOtherDialog(hDlg);
        ASSERT_NE(nullptr, hVersion);
        ASSERT_TRUE(d.EnterSystemLoop(hVersion, SystemLoop::Move));
        // The move loop takes the version dialog's WM_QUIT as the end of the move.
        PostMessageW(hVersion, WM_CLOSE, 0, 0);
        ASSERT_TRUE(PumpUntil([&] { return !IsWindow(hVersion); }, 5000)) << "the version dialog's loop did not end";
        Answer(kPaperOut);
        ASSERT_TRUE(WaitForText(hDlg, IDC_MAIN_MESSAGE, L"Paper out")) << "the status window no longer runs";
        PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    });
    EXPECT_EQ(2, iResult) << "the status window's own end did not run";
    EXPECT_EQ(0u, klvtest::StatusWindowSlot(kPrinter));
}

// A WM_QUIT that another program posts to the window's thread, with or without a dialog inside
// the window: the window ends through its end procedure all the same, and the quit goes on to
// the thread's own loop.
class ForeignQuit : public StatusWindowTest, public testing::WithParamInterface<bool> {};

TEST_P(ForeignQuit, EndsTheWindowThroughItsEndProcedure) {
    const bool bVersionDialog = GetParam();
    RunWindow(KLV_DLGTYPE_DETAIL, [&](DialogDriver&, HWND hDlg, CDetail&) {
        ASSERT_NO_FATAL_FAILURE(ExpectReadyAndInTheMap(hDlg));
        if (bVersionDialog) {
            PostMessageW(hDlg, WM_SYSCOMMAND, IDM_VERSION, 0);
            ASSERT_NE(nullptr, WaitForOtherDialog(hDlg));
        }
        PostThreadMessageW(GetWindowThreadProcessId(hDlg, nullptr), WM_QUIT, 5, 0);
    });
    EXPECT_EQ(0u, klvtest::StatusWindowSlot(kPrinter)) << "the end procedure did not run";
    EXPECT_EQ(std::vector<int>{5}, klvtest::TakeQuits()) << "the quit did not reach the thread's own loop";
}

INSTANTIATE_TEST_SUITE_P(Inside, ForeignQuit, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return info.param ? "VersionDialog" : "Nothing";
});

}  // namespace
}  // namespace swtest
