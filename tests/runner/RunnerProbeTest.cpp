// A program for the test runner's own test (runner_test.sh), not a suite: its middle test ends
// the way KLV_RUNNER_PROBE names, as a faulty program under test might, so that the runner can be
// shown to judge each such end.
#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "CWorkerThread.h"
#include "Owners.h"

namespace {

std::string ProbeEnd() {
    const char* probe = std::getenv("KLV_RUNNER_PROBE");
    return probe ? probe : "";
}

// Recurses until the stack is gone (a stack holds far fewer frames than the limit).
int Recurse(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return depth == INT_MAX ? 0 : Recurse(depth + 1) + frame[0];
}

// Waits for the main thread to end; the thread then ends with status 0.
void OutliveMainThread(void* pMainThread) { WaitForSingleObject(static_cast<HANDLE>(pMainThread), INFINITE); }

// Under Wine a main thread that overflows its stack ends alone; the process ends when its other
// threads have, with the last one's exit status.
void OverflowWithAThreadAlive() {
    CScopedHandle mainThread;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), mainThread.Receive(),
                                SYNCHRONIZE, FALSE, 0));
    // Never stopped: the stack's end ends the main thread before the wrapper's destructor runs.
    CWorkerThread outliving;
    ASSERT_TRUE(outliving.Start(OutliveMainThread, mainThread.Get()));
    Recurse(0);
}

}  // namespace

TEST(RunnerProbe, First) { SUCCEED(); }

TEST(RunnerProbe, Middle) {
    const std::string end = ProbeEnd();
    if (end == "fail") ADD_FAILURE() << "the probe fails";
    if (end == "skip") GTEST_SKIP() << "the probe skips itself";
    if (end == "overflow") OverflowWithAThreadAlive();
    if (end == "terminate") TerminateProcess(GetCurrentProcess(), 0);
    if (end == "exitprocess") ExitProcess(0);
    if (end == "exit") std::exit(0);
}

TEST(RunnerProbe, Last) { SUCCEED(); }
