// The progress meter's stop (the status window's end) while the status service holds one of
// the worker's calls and never answers it, over local RPC and the named pipe: the stop returns
// within one reply wait and has ended the worker, whatever call it sat in. A job added while an
// ending worker sits in such a call gets a worker of its own within the same bound.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "CProgressMeter.h"
#include "ImportHook.h"
#include "Owners.h"
#include "ProcessThreads.h"
#include "ProgressTestSupport.h"

using namespace progresstest;
using klvtest::RunningThreads;
using klvtest::ThreadsStartedSince;

namespace {

// What the status window's end may wait beyond the library calls: one reply wait.
constexpr DWORD kStopBoundMs = 5000;
constexpr DWORD kHeldDeadlineMs = 20000;
constexpr DWORD kHeldJob = 42;

// A meter call on a thread of its own, so that a call that waits for the service fails the
// test instead of hanging it; the test's thread handles what the worker sends its window.
class BoundedCall {
public:
    explicit BoundedCall(std::function<void()> fn)
        : m_thread([this, fn] {
              m_dwThreadId = GetCurrentThreadId();
              fn();
              m_bDone = true;
          }) {}
    ~BoundedCall() { m_thread.join(); }
    BoundedCall(const BoundedCall&) = delete;
    BoundedCall& operator=(const BoundedCall&) = delete;

    bool EndsWithin(DWORD dwMs) const {
        return PumpUntil([&] { return m_bDone.load(); }, dwMs);
    }
    // Threads started since `before` that still run, this call's own thread left out.
    std::vector<DWORD> NewThreadsSince(const std::set<DWORD>& before) const {
        std::vector<DWORD> added = ThreadsStartedSince(before);
        std::erase(added, m_dwThreadId.load());
        return added;
    }

private:
    std::atomic<bool> m_bDone{false};
    std::atomic<DWORD> m_dwThreadId{0};
    std::thread m_thread;
};

// A meter of a printer shared from a server whose status service holds the calls named, as the
// status window sets it up: local RPC for this computer's name spelled exactly, the named pipe
// of the default service name for another server (the unknown printer's driver names none).
class HeldCallMeter {
public:
    HeldCallMeter(const wchar_t* protseq, const wchar_t* hold, ProgressPauses pauses = kShortPauses)
        : m_server(m_sim, protseq, hold, ZVMA_DEFAULT_SERVICE),
          m_printer(L"\\\\" + (std::wstring(protseq) == L"local" ? ComputerName() : std::wstring(L"PRINTSRV")) + L"\\" +
                    kUnknownPrinter),
          meter(pauses) {}

    // The meter follows the job until the worker sits in the first call held. Run it inside
    // ASSERT_NO_FATAL_FAILURE, which gives this thread GoogleTest's thread watcher first.
    void StartUntilHeld(const wchar_t* hold) {
        ASSERT_TRUE(m_server.Running());
        ASSERT_EQ(1, meter.Initialize(m_printer.c_str(), kPort));
        meter.SetNoticeWindow(PROGRESS_NOTICE_WINDOW, reinterpret_cast<INT_PTR>(m_window.Get()));
        meter.SetNoticeWindow(PROGRESS_NOTICE_AUTOCLEAR, 0xFFFFFEFA);
        threadsBeforeStart = RunningThreads();
        ASSERT_TRUE(meter.AddPMJob(kHeldJob, 1));
        std::string held = "Hold ";
        for (const wchar_t* p = hold; *p && *p != L','; ++p) held += static_cast<char>(*p);
        ASSERT_TRUE(PumpUntil([&] { return m_sim.Has({held.c_str()}); }, kHeldDeadlineMs));
    }
    // Answers the calls still held.
    void StopServer() { m_server.Stop(); }
    const Simulation& Sim() const { return m_sim; }

private:
    Simulation m_sim{"id=42;doc=Held;steps=1\n"};
    StatusServer m_server;
    const std::wstring m_printer;
    ScopedSpoolerProbe m_probe{true};
    NoticeWindow m_window;

public:
    CProgressMeter meter;
    // The threads that ran before the meter started.
    std::set<DWORD> threadsBeforeStart;
};

struct HeldCallCase {
    const wchar_t* protseq;
    const wchar_t* hold;  // the procedures the service holds; the worker sits in the first one
    DWORD dwJobsAfter;    // jobs still listed after the stop
};

class HeldServiceCall : public ::testing::TestWithParam<HeldCallCase> {};

}  // namespace

TEST_P(HeldServiceCall, StopEndsTheHeldCallWithinOneReplyWait) {
    const HeldCallCase& c = GetParam();
    HeldCallMeter held(c.protseq, c.hold);
    ASSERT_NO_FATAL_FAILURE(held.StartUntilHeld(c.hold));

    std::optional<BoundedCall> stop;
    stop.emplace([&] { held.meter.Destroy(); });
    EXPECT_TRUE(stop->EndsWithin(kStopBoundMs)) << "the stop waits for the held call";
    // The call was ended, not left to a worker that runs on after the stop.
    EXPECT_EQ(std::vector<DWORD>{}, stop->NewThreadsSince(held.threadsBeforeStart))
        << "threads that run on after the stop";
    held.StopServer();
    stop.reset();
    EXPECT_EQ(c.dwJobsAfter, held.meter.GetJobCount());
}

INSTANTIATE_TEST_SUITE_P(Calls, HeldServiceCall,
                         ::testing::Values(HeldCallCase{L"local", L"Load", 1}, HeldCallCase{L"pipe", L"Load", 1},
                                           HeldCallCase{L"local", L"TestJob", 1}, HeldCallCase{L"pipe", L"TestJob", 1},
                                           HeldCallCase{L"local", L"GetJobInfo", 1},
                                           HeldCallCase{L"pipe", L"GetJobInfo", 1},
                                           HeldCallCase{L"local", L"TestJob,EndProgress,Close,Free", 1},
                                           HeldCallCase{L"pipe", L"TestJob,EndProgress,Close,Free", 1},
                                           HeldCallCase{L"local", L"EndProgress", 1},
                                           HeldCallCase{L"pipe", L"EndProgress", 1},
                                           HeldCallCase{L"local", L"Close", 0}, HeldCallCase{L"pipe", L"Close", 0},
                                           HeldCallCase{L"local", L"Free", 0}, HeldCallCase{L"pipe", L"Free", 0}),
                         [](const ::testing::TestParamInfo<HeldCallCase>& info) {
                             std::string name;
                             for (const wchar_t* p = info.param.protseq; *p; ++p) name += static_cast<char>(*p);
                             name += '_';
                             for (const wchar_t* p = info.param.hold; *p; ++p)
                                 name += *p == L',' ? '_' : static_cast<char>(*p);
                             return name;
                         });

// The job's worker has followed it and sits in the held free, ending by itself: a new job
// waits for that worker's end, which cancels the call, and starts a worker that loads again.
TEST(HeldServiceFree, AJobAddedMeanwhileGetsAWorkerOfItsOwnWithinOneReplyWait) {
    HeldCallMeter held(L"local", L"Free");
    ASSERT_NO_FATAL_FAILURE(held.StartUntilHeld(L"Free"));

    std::optional<BoundedCall> add;
    add.emplace([&] { EXPECT_TRUE(held.meter.AddPMJob(kHeldJob + 1, 1)); });
    EXPECT_TRUE(add->EndsWithin(kStopBoundMs)) << "the new job waits for the held call";
    EXPECT_TRUE(PumpUntil([&] { return held.Sim().Lines({"Load printer="}).size() == 2; }, kHeldDeadlineMs));
    held.StopServer();
    add.reset();
    held.meter.Destroy();
}

namespace {

// Windows' documentation lists ncalrpc among the transports RpcCancelThreadEx does not support:
// the cancel is made to do nothing, and counted.
std::atomic<int> g_cancelsTried{0};
struct CancelTag;
RPC_STATUS WINAPI IneffectiveCancel(void*, long) {
    ++g_cancelsTried;
    return RPC_S_OK;
}

class HeldCallNoCancel : public ::testing::TestWithParam<const wchar_t*> {};

}  // namespace

// A cancel that ends nothing: the stop returns after its bound while the service still holds
// the worker's call, and the worker, let go, runs on in that call. Once the service lets the
// call go, the worker ends by itself without a fault and no thread of its is left.
TEST_P(HeldCallNoCancel, StopReturnsWithinItsBoundAndTheWorkerEndsByItself) {
    klvtest::ImportHook<CancelTag, decltype(::RpcCancelThreadEx)> cancel(GetModuleHandleW(nullptr), "rpcrt4.dll",
                                                                         "RpcCancelThreadEx", IneffectiveCancel);
    ASSERT_TRUE(cancel.Ok());
    g_cancelsTried = 0;
    HeldCallMeter held(GetParam(), L"TestJob", ProgressPauses{50, 10, 1000});
    ASSERT_NO_FATAL_FAILURE(held.StartUntilHeld(L"TestJob"));

    std::optional<BoundedCall> stop;
    stop.emplace([&] { held.meter.Destroy(); });
    // The service holds the call until it stops, after this: the stop cannot wait for it.
    EXPECT_TRUE(stop->EndsWithin(kHeldDeadlineMs)) << "the stop waits for the held call";
    EXPECT_GT(g_cancelsTried.load(), 0) << "the stop returned before it tried the cancel";
    EXPECT_FALSE(stop->NewThreadsSince(held.threadsBeforeStart).empty())
        << "the worker ended before the service let go";
    EXPECT_EQ(1u, held.meter.GetJobCount());

    held.StopServer();
    EXPECT_TRUE(PumpUntil([&] { return stop->NewThreadsSince(held.threadsBeforeStart).empty(); }, kHeldDeadlineMs))
        << "a thread still runs after the service let the call go";
    stop.reset();
}

INSTANTIATE_TEST_SUITE_P(Transports, HeldCallNoCancel, ::testing::Values(L"local", L"pipe"),
                         [](const ::testing::TestParamInfo<const wchar_t*>& info) {
                             return std::wstring(info.param) == L"local" ? "local" : "pipe";
                         });

// The progress library of this process holds the worker's call, which no cancel reaches: the
// stop returns after its bound while the library holds, and the worker, let go, ends by itself
// once the library returns, calling it no more, and no thread of its is left.
TEST(HeldLibraryCall, StopReturnsWithinItsBoundAndTheWorkerEndsByItself) {
    Simulation sim("id=42;doc=Held;steps=1000\n");
    const CScopedHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    using PFN_HOLD = BOOL(WINAPI*)(HANDLE);
    const auto pfnHold = GetProcAs<PFN_HOLD>(GetModuleHandleW(L"zvipgi10.dll"), "ZvSimHoldTestJob");
    ASSERT_TRUE(pfnHold);
    NoticeWindow window;
    CProgressMeter meter{ProgressPauses{50, 10, 1000}};
    ASSERT_EQ(1, meter.Initialize(kUnknownPrinter, kPort));
    meter.SetNoticeWindow(PROGRESS_NOTICE_WINDOW, reinterpret_cast<INT_PTR>(window.Get()));
    meter.SetNoticeWindow(PROGRESS_NOTICE_AUTOCLEAR, 0xFFFFFFFF);
    const std::set<DWORD> before = RunningThreads();
    pfnHold(release.Get());
    ASSERT_TRUE(meter.AddPMJob(kHeldJob, 1));
    ASSERT_TRUE(PumpUntil([&] { return sim.Has({"Hold TestJob"}); }, kHeldDeadlineMs));

    std::optional<BoundedCall> stop;
    stop.emplace([&] { meter.Destroy(); });
    EXPECT_TRUE(stop->EndsWithin(kHeldDeadlineMs)) << "the stop waits for the held library call";
    EXPECT_FALSE(stop->NewThreadsSince(before).empty()) << "the worker ended before the library let go";
    SetEvent(release.Get());
    EXPECT_TRUE(PumpUntil([&] { return stop->NewThreadsSince(before).empty(); }, kHeldDeadlineMs))
        << "a thread still runs after the library let the call go";
    pfnHold(nullptr);
    EXPECT_FALSE(sim.Has({"EndProgress"})) << "the worker called the library after its stop's bound";
    EXPECT_FALSE(sim.Has({"Close handle="})) << "the worker called the library after its stop's bound";
    stop.reset();
}
