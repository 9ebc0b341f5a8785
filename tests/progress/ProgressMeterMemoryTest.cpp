// The progress worker when its interface context cannot be allocated: the program's
// allocation without exceptions is replaced here so that one context allocation fails.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "CProgressMeter.h"
#include "ProgressTestSupport.h"
#include "ZvmaInterface.h"

namespace {

// Set by a test: the next allocation of an interface context fails.
std::atomic<bool> g_failNextContext{false};

}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (size == sizeof(ZvmaContext) && g_failNextContext.exchange(false)) return nullptr;
    return std::malloc(size ? size : 1);
}

void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using namespace progresstest;

TEST(ProgressMeterMemory, ContextThatCannotBeMadeEndsTheWorkerAndKeepsTheJob) {
    Simulation sim("id=42;doc=Kept;steps=1\n");
    CProgressMeter meter;
    ASSERT_EQ(1, meter.Initialize(kUnknownPrinter, kPort));
    g_failNextContext = true;
    ASSERT_TRUE(meter.AddPMJob(42, 0));
    ASSERT_TRUE(PumpUntil([] { return !g_failNextContext.load(); }, 10000)) << "the worker asked for a context";
    meter.Destroy();
    EXPECT_EQ(1u, meter.GetJobCount()) << "the job stays listed";
    EXPECT_EQ(42u, meter.GetJobId(0));
    EXPECT_TRUE(sim.Lines({"Open printer="}).empty()) << "no job was opened";
}

}  // namespace
