// The progress meter's stop meeting other events: a stop nested in another stop's wait, a stop
// during the worker's pause, and a job added after a stop that caught the worker mid-job.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>
#include <winspool.h>

#include "CProgressMeter.h"
#include "CWorkerThread.h"
#include "ImportCounter.h"
#include "ProgressTestSupport.h"

using namespace progresstest;

namespace {

constexpr DWORD kStopJob = 42;
constexpr DWORD kStopDeadline = 20000;

struct SpoolerOpenTag;
using SpoolerOpens = klvtest::ImportCounter<SpoolerOpenTag, decltype(::OpenPrinterW)>;

// Runs a scenario on a thread of its own, which owns the scenario's objects (a shared state),
// and waits for it with a deadline: a scenario that hangs or spins fails the test and is left
// behind with what it owns, instead of hanging the program.
template <class State>
bool RunsToItsEnd(std::shared_ptr<State> state, void (*scenario)(State&)) {
    struct Run {
        std::shared_ptr<State> state;
        void (*scenario)(State&);
    };
    static std::vector<std::shared_ptr<Run>> s_leftBehind;
    auto run = std::make_shared<Run>(Run{std::move(state), scenario});
    CWorkerThread thread;
    if (!thread.Start([](void* p) { static_cast<Run*>(p)->scenario(*static_cast<Run*>(p)->state); }, run.get()))
        return false;
    if (thread.Join(kStopDeadline)) return true;
    thread.Detach();
    s_leftBehind.push_back(run);
    return false;
}

// A meter whose worker found no interface and sits in the spooler call of its last look: it is
// ending by itself, so the next job added stops it and starts another.
struct EndingWorker {
    // No simulation yet: it would keep the library loaded, and the worker would find it.
    std::unique_ptr<StandInLibraries::Hide> hidden = std::make_unique<StandInLibraries::Hide>();
    SpoolerOpens opens{GetModuleHandleW(nullptr), "winspool.drv", "OpenPrinterW"};
    CProgressMeter meter{kShortPauses};
    std::unique_ptr<NoticeWindow> window;
    std::atomic<bool> bInAdd{false};
    bool bAdded = false;
    bool bDestroyedInside = false;
};

}  // namespace

// The status window's thread adds a job while the worker ends (AddPMJob stops it and waits);
// a log-off's sent end notice takes the window down inside that wait, and its Destroy stops the
// same worker. Each stop returns once the worker has ended: neither spins on what the other
// closed. The Destroy came after the job was listed, so no worker starts; a later job's does.
TEST(ProgressMeterStop, DestroyInsideAddPMJobsStopReturnsOnceTheWorkerHasEnded) {
    auto state = std::make_shared<EndingWorker>();
    ASSERT_TRUE(state->opens.Ok());
    ASSERT_EQ(1, state->meter.Initialize(kUnknownPrinter, kPort));
    state->opens.Reset();
    state->opens.Hold(kStopDeadline);
    ASSERT_TRUE(state->meter.AddPMJob(kStopJob, 1));
    ASSERT_TRUE(PumpUntil([&] { return state->opens.Calls() >= 1; }, kStopDeadline)) << "no last look";

    const bool bEnded = RunsToItsEnd<EndingWorker>(state, [](EndingWorker& s) {
        s.window = std::make_unique<NoticeWindow>();
        s.window->onMessage = [&s](const PostedMessage&) {
            s.opens.Release();
            s.meter.Destroy();
            s.bDestroyedInside = s.bInAdd.load();
        };
        const HWND hWnd = s.window->Get();
        // The end notice arrives while AddPMJob waits for the ending worker.
        CWorkerThread sender;
        sender.Start([](void* p) { SendMessageW(static_cast<HWND>(p), WM_PROGRESSIF_NOTIFY, 0, 0); }, hWnd);
        s.bInAdd = true;
        s.bAdded = s.meter.AddPMJob(kStopJob + 1, 1) != FALSE;
        s.bInAdd = false;
        sender.Join();
    });
    ASSERT_TRUE(bEnded) << "a stop did not return after the worker had ended";
    EXPECT_TRUE(state->bAdded);
    EXPECT_TRUE(state->bDestroyedInside) << "the end notice was not handled inside AddPMJob's wait";
    EXPECT_EQ(1u, state->meter.GetJobCount()) << "the job added before the Destroy stays listed";

    state->hidden.reset();
    Simulation sim("");
    ASSERT_TRUE(state->meter.AddPMJob(kStopJob + 2, 1));
    EXPECT_TRUE(PumpUntil([&] { return sim.Has({"Open printer="}); }, kStopDeadline))
        << "a job added after the stops gets no worker";
    state->meter.Destroy();
}

// A stop that comes while the worker pauses between its rounds ends the worker there: it does
// not ask the spooler about its jobs once more after the pause.
TEST(ProgressMeterStop, StopDuringThePauseAsksTheSpoolerNothing) {
    Simulation sim("id=7;doc=Other;steps=1\n");
    NoticeWindow window;
    // A long round: the stop, not the pause's end, wakes the worker.
    CProgressMeter meter{ProgressPauses{kStopDeadline * 10, 10}};
    ASSERT_EQ(1, meter.Initialize(kUnknownPrinter, kPort));
    SpoolerOpens opens(GetModuleHandleW(nullptr), "winspool.drv", "OpenPrinterW");
    ASSERT_TRUE(opens.Ok());
    ASSERT_TRUE(meter.AddPMJob(kStopJob, 1));
    // The interface cannot open the job: the worker pauses for its next round.
    ASSERT_TRUE(PumpUntil([&] { return sim.Has({"Open printer="}); }, kStopDeadline));
    const LONG lOpensBefore = opens.Calls();
    EXPECT_EQ(1, lOpensBefore) << "the worker's first look asks the spooler once";
    meter.Destroy();
    EXPECT_EQ(lOpensBefore, opens.Calls()) << "the stopped worker opened the printer";
    EXPECT_EQ(1u, meter.GetJobCount());
}

namespace {

struct MidJobCase {
    const char* name;
    bool bRemote;
};

class JobAfterStop : public ::testing::TestWithParam<MidJobCase> {};

}  // namespace

// A stop that catches the worker in the middle of a long job leaves the job listed; a job
// added afterwards is followed by a new worker, which opens the listed jobs again.
TEST_P(JobAfterStop, GetsAWorkerOfItsOwn) {
    const MidJobCase& c = GetParam();
    Simulation sim("id=42;doc=Long;steps=100000\nid=43;doc=Next;steps=1\n");
    std::unique_ptr<StatusServer> server;
    if (c.bRemote) {
        server = std::make_unique<StatusServer>(sim, L"local");
        ASSERT_TRUE(server->Running());
    }
    ScopedSpoolerProbe probe(c.bRemote);
    const std::wstring printer =
        c.bRemote ? L"\\\\" + ComputerName() + L"\\" + kUnknownPrinter : std::wstring(kUnknownPrinter);
    NoticeWindow window;
    CProgressMeter meter{kShortPauses};
    ASSERT_EQ(1, meter.Initialize(printer.c_str(), kPort));
    meter.SetNoticeWindow(PROGRESS_NOTICE_WINDOW, reinterpret_cast<INT_PTR>(window.Get()));
    meter.SetNoticeWindow(PROGRESS_NOTICE_AUTOCLEAR, 0xFFFFFFFF);
    ASSERT_TRUE(meter.AddPMJob(42, 1));
    ASSERT_TRUE(PumpUntil([&] { return sim.Has({"StartProgress"}); }, kStopDeadline));
    meter.Destroy();
    EXPECT_EQ(1u, sim.Lines({"Open printer="}).size());

    ASSERT_TRUE(meter.AddPMJob(43, 1));
    EXPECT_TRUE(PumpUntil([&] { return sim.Lines({"Open printer="}).size() == 2; }, kStopDeadline))
        << "the job added after the stop gets no worker";
    meter.Destroy();
}

INSTANTIATE_TEST_SUITE_P(Forms, JobAfterStop,
                         ::testing::Values(MidJobCase{"Library", false}, MidJobCase{"Remote", true}),
                         [](const ::testing::TestParamInfo<MidJobCase>& info) { return info.param.name; });
