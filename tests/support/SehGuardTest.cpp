#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "CCriticalLock.h"
#include "SehGuard.h"

namespace {

volatile int g_zero = 0;
volatile int g_one = 1;
volatile int g_sink = 0;
int* volatile g_null = nullptr;

void ReadNull(void*) { g_sink = *g_null; }

}  // namespace

TEST(SehGuard, ReturnsNormallyWithCodeZero) {
    int n = 0;
    DWORD dwCode = 1;
    EXPECT_TRUE(SehTry([&] { n = 5; }, &dwCode));
    EXPECT_EQ(n, 5);
    EXPECT_EQ(dwCode, 0u);
}

TEST(SehGuard, CatchesFaultsInThisModule) {
    DWORD dwCode = 0;
    EXPECT_FALSE(SehTryCall(ReadNull, nullptr, &dwCode));
    EXPECT_EQ(dwCode, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
    EXPECT_FALSE(SehTry([] { g_sink = g_one / g_zero; }, &dwCode));
    EXPECT_EQ(dwCode, static_cast<DWORD>(EXCEPTION_INT_DIVIDE_BY_ZERO));
    EXPECT_FALSE(SehTry([] { RaiseException(0xE0123456, 0, 0, nullptr); }, &dwCode));
    EXPECT_EQ(dwCode, 0xE0123456u);
    EXPECT_FALSE(SehTry([] { throw std::runtime_error("x"); }, nullptr));
}

TEST(CCriticalLock, GuardsOnlyWhileInitialised) {
    CCriticalLock lock;
    lock.Leave();  // not initialised: nothing happens
    lock.Delete();
    EXPECT_FALSE(lock.IsInitialized());
    ASSERT_TRUE(lock.Initialize());
    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 10000; ++i) {
            CCriticalLockScope scope(lock);
            ++counter;
        }
    };
    std::thread t1(work), t2(work);
    t1.join();
    t2.join();
    EXPECT_EQ(counter, 20000);
    lock.Delete();
    EXPECT_FALSE(lock.IsInitialized());
    lock.Leave();
}
