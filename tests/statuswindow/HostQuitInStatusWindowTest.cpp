// The host's loop ends (PostQuitMessage on its thread, or WM_QUIT posted to it) while a dialog
// that a print job waits for runs inside the status window's loop: the quit is no answer (nothing
// confirmed, written or sent for the job), the status window ends through its end procedure as on
// any quit it did not ask for, and the host's loop then gets the quit with its code.
#include <string>

#include "HostQuit.h"
#include "InJobCheckFixture.h"

namespace swtest {
namespace {

using klvtest::DialogDriver;
using klvtest::HostQuit;

struct HostQuitCase {
    const char* name;
    const char* job;  // the job-progress script: what the job waits for
    HostQuit by;
    int iCode;
};

// The double-sided prompt: the job waits for the user to turn the paper.
constexpr char kWaitForTheSecondSide[] = "id=42;doc=Report;steps=100000;waits=4\n";

class HostQuitInStatusWindow : public InJobCheckWindowTest, public testing::WithParamInterface<HostQuitCase> {};

TEST_P(HostQuitInStatusWindow, IsNoAnswerEndsTheWindowAndReachesTheHostsLoop) {
    const HostQuitCase& c = GetParam();
    ScopedJobs jobs(c.job);
    RunWindow(
        KLV_DLGTYPE_PROGRESS,
        [&](DialogDriver& d, HWND hDlg, CDetail& detail) {
            HWND hInner = WaitForJobDialog(d, hDlg);
            ASSERT_NE(nullptr, hInner);
            klvtest::PostHostQuit(d, c.by, c.iCode);
            ASSERT_TRUE(PumpUntil([&] { return !IsWindow(hDlg); }, 8000))
                << "the status window runs on after the host's quit";
            EXPECT_FALSE(IsWindow(hInner));
            EXPECT_EQ(nullptr, detail.GetStatusThread()) << "the window's end procedure did not run";
        },
        JobRecord(42, 1), Timings());
    EXPECT_EQ(std::vector<int>{c.iCode}, klvtest::TakeQuits()) << "the host's loop did not get its quit";
    EXPECT_EQ(L"", LastCheck()) << "the warning counted as confirmed";
    EXPECT_FALSE(ResetSent(*m_sim)) << "the warning counted as confirmed";
    EXPECT_FALSE(jobs.Sim().Has({"Command job=100"})) << "the job was told to go on or stop";
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, HostQuitInStatusWindow,
    testing::Values(HostQuitCase{"CartridgeWarning", kWaitAtStart, HostQuit::PostQuitMessage, 44},
                    HostQuitCase{"CartridgeWarningThreadMessage", kWaitAtStart, HostQuit::PostThreadMessage, 45},
                    HostQuitCase{"DoubleSidedPrompt", kWaitForTheSecondSide, HostQuit::PostQuitMessage, 46},
                    HostQuitCase{"DoubleSidedPromptThreadMessage", kWaitForTheSecondSide, HostQuit::PostThreadMessage,
                                 47}),
    [](const testing::TestParamInfo<HostQuitCase>& info) { return info.param.name; });

}  // namespace
}  // namespace swtest
