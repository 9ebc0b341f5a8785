// The progress meter's stop (the status window's end) while the status service holds one of
// the worker's calls and never answers it, over local RPC and the named pipe: the stop returns
// within one reply wait and has ended the worker, whatever call it sat in.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <set>
#include <thread>
#include <vector>
#include <tlhelp32.h>

#include "CProgressMeter.h"
#include "Owners.h"
#include "ProgressTestSupport.h"

using namespace progresstest;

namespace {

// What the status window's end may wait beyond the library calls: one reply wait.
constexpr DWORD kStopBoundMs = 5000;
constexpr DWORD kHeldDeadlineMs = 20000;
constexpr DWORD kHeldJob = 42;

struct HeldCallCase {
    const wchar_t* protseq;
    const wchar_t* hold;  // the procedures the service holds; the worker sits in the first one
    DWORD dwJobsAfter;    // jobs still listed after the stop
};

std::string HeldLogLine(const wchar_t* hold) {
    std::string line = "Hold ";
    for (const wchar_t* p = hold; *p && *p != L','; ++p) line += static_cast<char>(*p);
    return line;
}

// The threads of this process that run now.
std::set<DWORD> RunningThreads() {
    std::set<DWORD> threads;
    const CScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 entry = {sizeof(entry)};
    for (BOOL bMore = Thread32First(snapshot.Get(), &entry); bMore; bMore = Thread32Next(snapshot.Get(), &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) threads.insert(entry.th32ThreadID);
    return threads;
}

class HeldServiceCall : public ::testing::TestWithParam<HeldCallCase> {
protected:
    // Local RPC for this computer's name spelled exactly; the named pipe of the default service
    // name for another server (the unknown printer's driver names no service).
    std::wstring HeldPrinter() const {
        const bool bLocal = std::wstring(GetParam().protseq) == L"local";
        return L"\\\\" + (bLocal ? ComputerName() : std::wstring(L"PRINTSRV")) + L"\\" + kUnknownPrinter;
    }
};

}  // namespace

TEST_P(HeldServiceCall, StopEndsTheHeldCallWithinOneReplyWait) {
    const HeldCallCase& c = GetParam();
    Simulation sim("id=42;doc=Held;steps=1\n");
    StatusServer server(sim, c.protseq, c.hold, ZVMA_DEFAULT_SERVICE);
    ASSERT_TRUE(server.Running());
    ScopedSpoolerProbe probe{true};
    NoticeWindow window;
    CProgressMeter meter{kShortPauses};
    const std::wstring printer = HeldPrinter();
    ASSERT_EQ(1, meter.Initialize(printer.c_str(), kPort));
    meter.SetNoticeWindow(PROGRESS_NOTICE_WINDOW, reinterpret_cast<INT_PTR>(window.Get()));
    meter.SetNoticeWindow(PROGRESS_NOTICE_AUTOCLEAR, 0xFFFFFEFA);
    const std::set<DWORD> threadsBefore = RunningThreads();
    ASSERT_TRUE(meter.AddPMJob(kHeldJob, 1));
    const std::string held = HeldLogLine(c.hold);
    ASSERT_TRUE(PumpUntil([&] { return sim.Has({held.c_str()}); }, kHeldDeadlineMs));

    // The stop runs on a thread of its own, so that a stop that waits for the service fails
    // the test instead of hanging it; this thread handles what the worker sends its window.
    std::atomic<bool> stopped{false};
    std::atomic<DWORD> dwStopperId{0};
    std::thread stopper([&] {
        dwStopperId = GetCurrentThreadId();
        meter.Destroy();
        stopped = true;
    });
    const ULONGLONG ullStart = GetTickCount64();
    EXPECT_TRUE(PumpUntil([&] { return stopped.load(); }, kStopBoundMs))
        << "the stop waited " << GetTickCount64() - ullStart << " ms for the held call";
    // The call was ended, not left to a worker that runs on after the stop.
    std::vector<DWORD> newThreads;
    if (stopped) {
        const std::set<DWORD> threadsAfter = RunningThreads();
        std::set_difference(threadsAfter.begin(), threadsAfter.end(), threadsBefore.begin(), threadsBefore.end(),
                            std::back_inserter(newThreads));
        std::erase(newThreads, dwStopperId.load());
    }
    server.Stop();  // answers a call that is still held
    stopper.join();
    EXPECT_EQ(std::vector<DWORD>{}, newThreads) << "threads that run on after the stop";
    EXPECT_EQ(c.dwJobsAfter, meter.GetJobCount());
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
