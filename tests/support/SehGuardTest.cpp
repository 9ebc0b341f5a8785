/*
 * Checks that SehTry and SehTryCall turn a processor fault, a raised exception or a C++ throw into
 * a false result plus the exception code, and that a normal run gives true and code 0. The first
 * tests fault inside the test program; the fixture repeats this with functions exported by
 * sehprobe.dll, on the main thread and on a worker. A separate test takes CCriticalLock through
 * its states before, during and after initialisation.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "CCriticalLock.h"
#include "CModuleOwner.h"
#include "SehGuard.h"
#include "TestSupport.h"

namespace {

// Volatile makes the compiler load these values at run time, so the division and the null read
// cannot be folded or dropped and the faults really occur.
volatile int g_zero = 0;
volatile int g_one = 1;
volatile int g_sink = 0;
int* volatile g_null = nullptr;

void ReadNull(void*) { g_sink = *g_null; }

}  // namespace

TEST(SehGuard, ReturnsNormallyWithCodeZero) {
    int n = 0;
    // Starts at 1, so the check for 0 below proves that SehTry writes the code on success too.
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
    // The code pointer may be null; then the false result alone tells of the throw.
    EXPECT_FALSE(SehTry([] { throw std::runtime_error("x"); }, nullptr));
}

TEST(CCriticalLock, GuardsOnlyWhileInitialised) {
    CCriticalLock lock;
    lock.Leave();  // not initialised: nothing happens
    lock.Delete();
    EXPECT_FALSE(lock.IsInitialized());
    ASSERT_TRUE(lock.Initialize());
    int counter = 0;
    // Two threads add 10000 each to a plain int. Without the scope's lock, increments could get
    // lost and the sum fall short of 20000.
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

namespace {

// Faults raised inside sehprobe.dll, another module with its own C++ runtime.
class SehProbeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_probe = CModuleOwner((klvtest::TestbedDir() + L"\\sehprobe.dll").c_str());
        ASSERT_TRUE(m_probe.IsLoaded());
    }
    void TearDown() override { m_probe.Free(); }
    template <class Fn>
    Fn* Proc(const char* name) {
        return m_probe.Proc<Fn*>(name);
    }
    // Each fault's code as SehTry reports it.
    std::vector<DWORD> RunAll() {
        auto* readNull = Proc<void()>("ProbeReadNull");
        auto* divide = Proc<void()>("ProbeDivideByZero");
        auto* raise = Proc<void(DWORD)>("ProbeRaise");
        auto* thrown = Proc<void()>("ProbeThrow");
        std::vector<DWORD> codes;
        // An empty list makes the caller's comparison fail, instead of a call through a null
        // pointer here.
        if (!readNull || !divide || !raise || !thrown) return codes;
        DWORD dwCode = 0;
        for (auto fn : {readNull, divide, thrown}) {
            codes.push_back(SehTry([fn] { fn(); }, &dwCode) ? 0 : dwCode);
        }
        // ProbeRaise takes a parameter, so its pointer has another type and cannot join the loop.
        // Its code therefore comes last, after read, divide and throw, as the expected lists have
        // it.
        codes.push_back(SehTry([raise] { raise(0xE0001234); }, &dwCode) ? 0 : dwCode);
        return codes;
    }
    CModuleOwner m_probe;
};

constexpr DWORD kGccException = 0x20474343;  // how g++ raises a C++ throw

}  // namespace

TEST_F(SehProbeTest, CatchesFaultsOfAnotherModuleOnTheMainThread) {
    const std::vector<DWORD> expected = {static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION),
                                         static_cast<DWORD>(EXCEPTION_INT_DIVIDE_BY_ZERO), kGccException, 0xE0001234};
    EXPECT_EQ(RunAll(), expected);
    EXPECT_EQ(RunAll(), expected);  // and again: the process and the guard live on
}

TEST_F(SehProbeTest, CatchesFaultsOfAnotherModuleOnAWorkerThread) {
    std::vector<DWORD> codes;
    std::thread worker([&] { codes = RunAll(); });
    worker.join();
    const std::vector<DWORD> expected = {static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION),
                                         static_cast<DWORD>(EXCEPTION_INT_DIVIDE_BY_ZERO), kGccException, 0xE0001234};
    EXPECT_EQ(codes, expected);
}
