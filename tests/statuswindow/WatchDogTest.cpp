// The watchdog with a period of a few milliseconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "CWatchDog.h"
#include "CWorkerThread.h"
#include "DialogDriver.h"
#include "ImportCounter.h"
#include "MessagePump.h"
#include "Owners.h"

namespace {

std::atomic<int> g_iEmergencies{0};
void CountEmergency() { ++g_iEmergencies; }
std::atomic<int> g_iOtherEmergencies{0};
void CountOtherEmergency() { ++g_iOtherEmergencies; }

constexpr DWORD kSecondMs = 10;     // one watchdog second
constexpr int kPeriod = 4;          // 40 ms
constexpr int kLongPeriod = 20;     // 200 ms: far longer than the pauses of another program
constexpr int kQuietPeriod = 3000;  // 30 s: no period passes while a test kicks
constexpr DWORD kHeldLimitMs = 10000;

class WatchDogTest : public ::testing::Test {
protected:
    void SetUp() override { g_iEmergencies = 0; }
    CWatchDog m_dog{kSecondMs};
};

using Clock = std::chrono::steady_clock;

// Wakes the dog with a period of 40 ms and kicks it 40 times, a watchdog second apart: the
// emergency calls meanwhile. Nothing when this thread was held up for 30 ms or more at some
// point (a busy machine), as the dog may then call rightly; the dog is stopped again then.
std::optional<int> CallsWhileKicked(CWatchDog& dog) {
    constexpr auto kLongestGap = std::chrono::milliseconds(kPeriod * kSecondMs * 3 / 4);
    g_iEmergencies = 0;
    dog.SetPeriodSecond(kPeriod);
    auto last = Clock::now();
    auto longest = Clock::duration::zero();
    const auto mark = [&] {
        const auto now = Clock::now();
        longest = std::max(longest, now - last);
        last = now;
    };
    dog.Wakeup(L"KLV WatchDog Test", CountEmergency);
    for (int i = 0; i < 40; ++i) {
        dog.IncrementCounter();
        mark();
        Sleep(kSecondMs);
    }
    const int iCalls = g_iEmergencies.load();
    mark();
    if (longest < kLongestGap) return iCalls;
    dog.Shutdown();
    return std::nullopt;
}

TEST_F(WatchDogTest, NoEmergencyWhileKickedThenOneEachPeriod) {
    std::optional<int> calls;
    for (int iRun = 0; iRun < 20 && !calls; ++iRun) calls = CallsWhileKicked(m_dog);
    ASSERT_TRUE(calls) << "no run of kicks came on time";
    EXPECT_EQ(0, *calls);
    ASSERT_TRUE(m_dog.IsWatching());
    // Without kicks: one call per period, not more.
    const ULONGLONG ullStart = GetTickCount64();
    ASSERT_TRUE(PumpUntil([] { return g_iEmergencies >= 3; }));
    const int iCalls = g_iEmergencies.load();
    const ULONGLONG ullPeriods = (GetTickCount64() - ullStart) / (kPeriod * kSecondMs);
    EXPECT_LE(static_cast<ULONGLONG>(iCalls), ullPeriods + 1);
    m_dog.Shutdown();
    const int iAtShutdown = g_iEmergencies.load();
    // A second dog of the same period calls three times: the stopped one had its periods.
    CWatchDog other(kSecondMs);
    other.SetPeriodSecond(kPeriod);
    g_iOtherEmergencies = 0;
    other.Wakeup(L"KLV WatchDog Other", CountOtherEmergency);
    ASSERT_TRUE(PumpUntil([] { return g_iOtherEmergencies >= 3; }));
    EXPECT_EQ(iAtShutdown, g_iEmergencies.load());
}

TEST_F(WatchDogTest, ShutdownResetsAndASecondShutdownOnlyResets) {
    m_dog.SetPeriodSecond(kPeriod);
    m_dog.Wakeup(L"KLV WatchDog Reset", CountEmergency);
    m_dog.Wakeup(L"KLV WatchDog Second", CountEmergency);  // watching already: nothing
    m_dog.Shutdown();
    EXPECT_FALSE(m_dog.IsWatching());
    EXPECT_EQ(CWatchDog::kDefaultPeriod, m_dog.GetPeriodSecond());
    m_dog.Shutdown();
    EXPECT_EQ(CWatchDog::kDefaultPeriod, m_dog.GetPeriodSecond());
    m_dog.SetPeriodSecond(0);
    EXPECT_EQ(1, m_dog.GetPeriodSecond());
}

// The resets of the period event on other threads than the test's, that is the dog's (the
// watchdog is linked into this program): the test learns when a wait has begun, and can run a
// step on the dog's thread once the next reset is done, before the dog waits.
class DogResets {
public:
    DogResets() : m_hook(GetModuleHandleW(nullptr), "kernel32.dll", "ResetEvent", &Reset, &SetUp) {}

    bool Ok() const { return m_hook.Ok(); }
    // Until iResets resets are done: the dog has begun its iResets-th wait.
    bool WaitForDone(int iResets) const {
        return PumpUntil([&] { return s_iDone.load() >= iResets; }, kHeldLimitMs);
    }
    void AfterNextReset(std::function<void()> step) {
        s_step = std::move(step);
        s_bArmed = true;
    }

private:
    using Hook = klvtest::ImportHook<DogResets, decltype(::ResetEvent)>;
    static void SetUp() {
        s_dwTestThread = GetCurrentThreadId();
        s_iDone = 0;
        s_bArmed = false;
    }
    static BOOL WINAPI Reset(HANDLE hEvent) {
        const BOOL bOk = Hook::System()(hEvent);
        if (GetCurrentThreadId() != s_dwTestThread) {
            if (s_bArmed.exchange(false)) s_step();
            ++s_iDone;
        }
        return bOk;
    }

    Hook m_hook;
    static inline DWORD s_dwTestThread = 0;
    static inline std::atomic<int> s_iDone{0};
    static inline std::atomic<bool> s_bArmed{false};
    static inline std::function<void()> s_step;
};

// A kick on a thread of its own, once the test lets it go.
struct LateKick {
    CWatchDog* pDog = nullptr;
    CScopedHandle go{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    CScopedHandle done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<DWORD> dwThread{0};
};

void KickWhenLetGo(void* pContext) {
    auto* kick = static_cast<LateKick*>(pContext);
    kick->dwThread = GetCurrentThreadId();
    if (WaitForSingleObject(kick->go.Get(), kHeldLimitMs) != WAIT_OBJECT_0) return;
    kick->pDog->IncrementCounter();
    SetEvent(kick->done.Get());
}

struct KickWakeTag {};
using KickWakes = klvtest::ImportCounter<KickWakeTag, decltype(::SetEvent)>;

// A kick counts up before it wakes the dog. Made certain here: the kick's wake is held while
// another kick ends the dog's wait, so the next wait's snapshot holds the held kick's count, and
// the wake comes right after that wait's reset. The woken wait is no silent period; once kicks
// stop, the dog still calls for help.
TEST_F(WatchDogTest, AKickWokenAfterTheNextSnapshotIsNoSilentPeriod) {
    DogResets resets;
    ASSERT_TRUE(resets.Ok());
    LateKick kick;
    CWatchDog dog(kSecondMs);
    kick.pDog = &dog;
    dog.SetPeriodSecond(kQuietPeriod);
    dog.Wakeup(L"KLV WatchDog Race", CountEmergency);
    ASSERT_TRUE(resets.WaitForDone(1));
    CWorkerThread kicker;
    ASSERT_TRUE(kicker.Start(KickWhenLetGo, &kick));
    ASSERT_TRUE(PumpUntil([&] { return kick.dwThread.load() != 0; }));
    KickWakes wakes(GetModuleHandleW(nullptr), "kernel32.dll", "SetEvent", kick.dwThread.load());
    ASSERT_TRUE(wakes.Ok());
    wakes.Hold(kHeldLimitMs);
    SetEvent(kick.go.Get());
    ASSERT_TRUE(PumpUntil([&] { return wakes.Calls() > 0; })) << "the kick's wake was not held";

    resets.AfterNextReset([&] {
        wakes.Release();
        WaitForSingleObject(kick.done.Get(), kHeldLimitMs);
    });
    dog.IncrementCounter();
    // The third wait has begun: the second, woken by the held kick, has been judged.
    ASSERT_TRUE(resets.WaitForDone(3));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(kick.done.Get(), 0)) << "the held kick never woke the dog";
    EXPECT_EQ(0, g_iEmergencies.load()) << "a kick's late wake was taken for a silent period";

    // A stall: after one more kick the dog waits a short period without one.
    dog.SetPeriodSecond(kPeriod);
    dog.IncrementCounter();
    EXPECT_TRUE(PumpUntil([] { return g_iEmergencies.load() > 0; }, kHeldLimitMs)) << "a stall drew no call for help";
}

// Another program of the user makes, before the window opens, the event that a watchdog of the
// printer's name would once have opened, and keeps it set: the watchdog still waits whole
// periods between its emergency calls (three calls take at least two periods, not a moment).
TEST_F(WatchDogTest, EventMadeFirstByAnotherProgramDoesNotCutThePeriods) {
    struct Squat {
        LPCWSTR printer;
        LPCWSTR eventName;
    };
    const Squat squats[] = {{L"Local Printer", L"WatchDogPeriodEvent_Local Printer"},
                            {L"\\\\server\\KLV Share", L"WatchDogPeriodEvent_//server/KLV Share"}};
    for (const Squat& squat : squats) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(wcslen(squat.printer)) << " characters");
        CScopedHandle squatter(CreateEventW(nullptr, TRUE, TRUE, squat.eventName));
        ASSERT_TRUE(squatter.IsValid());
        std::atomic<bool> bStop{false};
        std::thread keeper([&] {
            while (!bStop.load()) {
                SetEvent(squatter.Get());
                Sleep(1);
            }
        });
        g_iEmergencies = 0;
        m_dog.SetPeriodSecond(kLongPeriod);
        const DWORD dwStart = GetTickCount();
        m_dog.Wakeup(squat.printer, CountEmergency);
        PumpUntil([] { return g_iEmergencies.load() >= 3; }, 10000);
        const DWORD dwElapsed = GetTickCount() - dwStart;
        m_dog.Shutdown();
        bStop = true;
        keeper.join();
        ASSERT_GE(g_iEmergencies.load(), 3);
        EXPECT_GE(dwElapsed, 2u * kLongPeriod * kSecondMs);
    }
}

}  // namespace
