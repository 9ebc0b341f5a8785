// Two hosts of the printer meeting as they start: the first (this process) held inside its step
// on the printer's map while a second host (this program started again) starts, and a window that
// ends after another took its slot.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "DialogDriver.h"
#include "ImportCounter.h"
#include "ImportHook.h"
#include "PrinterMapRecords.h"
#include "SharedPrinterMap.h"
#include "StartViewFixture.h"

using namespace startviewtest;

namespace {

// Set by a second host when it asks for the printer maps' lock.
constexpr wchar_t kAtMapLockEvent[] = L"KLV start view test: at the map lock";

// As a second host: tells the first host when the library creates the printer maps' lock (its
// named mutex), through the library's import of CreateMutexW, for its lifetime.
class MapLockSignal {
public:
    explicit MapLockSignal(HMODULE hModule) : m_hook(hModule, "kernel32.dll", "CreateMutexW", &Create, &SetUp) {}
    bool Ok() const { return m_hook.Ok() && s_atLock; }

private:
    using Hook = klvtest::ImportHook<MapLockSignal, decltype(::CreateMutexW)>;
    static void SetUp() { s_atLock.Reset(OpenEventW(EVENT_MODIFY_STATE, FALSE, kAtMapLockEvent)); }
    static HANDLE WINAPI Create(LPSECURITY_ATTRIBUTES pAttributes, BOOL bOwner, LPCWSTR lpszName) {
        if (lpszName && wcscmp(lpszName, kPrinterMapLockName) == 0) SetEvent(s_atLock.Get());
        return Hook::System()(pAttributes, bOwner, lpszName);
    }
    Hook m_hook;
    static inline CScopedHandle s_atLock;
};

}  // namespace

int startviewtest::StartViewSignallingTheMapLock(const apitest::KlvCore& core, int iType,
                                                 const std::vector<BYTE>& job) {
    const MapLockSignal signal(core.Module());
    return signal.Ok() ? StartViewWithJob(core, iType, job) : 1002;
}

namespace {

// What became of two hosts of the printer that started at the same moment, the first (this
// process) held inside its step on the printer's map while the second (another process) started.
struct HostsMeeting {
    int iFirstResult = -1;
    bool bFirstHeld = false;         // the first host came to the held call
    bool bSecondMet = false;         // the second then asked for the map's lock, ran a window or ended
    bool bSecondRanAWindow = false;  // the second ran a window while the first was held
    HWND hFirst = nullptr;           // the first host's window
    size_t uWindows = 0;             // the printer's status windows once both had started
    uint64_t slot = 0;               // the printer's slot then
    DWORD dwSecondCode = 1000;
};

template <class Counter>
HostsMeeting MeetWithTheFirstHostHeld(const apitest::KlvCore& core, Counter& held) {
    HostsMeeting m;
    CScopedHandle atLock(CreateEventW(nullptr, TRUE, FALSE, kAtMapLockEvent));
    if (!atLock || !held.Ok()) return m;
    held.Hold(30000);
    klvtest::DialogDriver driver(60000);
    m.iFirstResult = driver.Run([&] { return StartView(core, 2); },
                                [&](klvtest::DialogDriver& d) {
                                    m.bFirstHeld = PumpUntil([&] { return held.Calls() > 0; }, 20000);
                                    const CScopedHandle second = StartSecondHost(L"--start-view 2 --signal-map-lock");
                                    HANDLE hSecond = second.Get();
                                    const DWORD dwSecond = hSecond ? GetProcessId(hSecond) : 0;
                                    if (hSecond) {
                                        m.bSecondMet = PumpUntil(
                                            [&] {
                                                return WaitForSingleObject(atLock.Get(), 0) == WAIT_OBJECT_0 ||
                                                       FindStatusWindowOf(dwSecond) || HasEnded(hSecond);
                                            },
                                            30000);
                                        m.bSecondRanAWindow = FindStatusWindowOf(dwSecond) != nullptr;
                                    }
                                    held.Release();
                                    m.hFirst = d.WaitForDialog(nullptr, 20000);
                                    if (!hSecond) return;
                                    // The second host hands over and ends, or runs a window of its own.
                                    PumpUntil([&] { return HasEnded(hSecond) || FindStatusWindowOf(dwSecond); }, 20000);
                                    m.uWindows = StatusWindows().size();
                                    m.slot = StatusSlot();
                                    if (HWND hOwn = FindStatusWindowOf(dwSecond))
                                        PostMessageW(hOwn, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
                                    m.dwSecondCode = EndOfSecondHost(hSecond);
                                    if (m.hFirst) klvtest::DialogDriver::PressButton(m.hFirst, IDOK);
                                });
    return m;
}

void ExpectOneWindow(const HostsMeeting& m) {
    EXPECT_EQ(0, m.iFirstResult);
    EXPECT_TRUE(m.bFirstHeld) << "the first host never came to the held call";
    EXPECT_TRUE(m.bSecondMet) << "the second host neither asked for the map nor ran a window";
    EXPECT_FALSE(m.bSecondRanAWindow) << "the second host claimed the slot while the first was in its claim";
    EXPECT_NE(nullptr, m.hFirst);
    EXPECT_EQ(1u, m.uWindows);
    EXPECT_EQ(SlotValue(m.hFirst), m.slot);
    EXPECT_EQ(0u, m.dwSecondCode);
    EXPECT_EQ(0u, StatusSlot());
}

using TestWindow = COwnedHandle<HWND, FreeTraits<HWND, &DestroyWindow>>;

// Two hosts of the printer start at the same moment, and the first is held inside its step on
// the printer's map while the second starts: in a new map before its end mark is in place, and
// between its look-up and its claim of a slot that holds a window that is no status window (a
// stale handle that names another window now). The second waits for the map until the first has
// claimed the slot, then finds the first's window and hands over: the printer has one window.
TEST_F(StartViewTest, TwoHostsStartingTogetherShareOneWindow) {
    WCHAR szMap[MAX_PATH] = {};
    ASSERT_NE(0, GetMapFileName(kPrinter, szMap));
    {
        SCOPED_TRACE("a new map");
        ASSERT_FALSE(CScopedHandle(OpenFileMappingW(FILE_MAP_READ, FALSE, szMap)).IsValid()) << "no map yet";
        klvtest::ImportCounter<struct NewMapViewTag, decltype(::MapViewOfFile)> views(
            m_core.Module(), "kernel32.dll", "MapViewOfFile", GetCurrentThreadId());
        ExpectOneWindow(MeetWithTheFirstHostHeld(m_core, views));
    }
    {
        SCOPED_TRACE("a stale window in the slot");
        const CScopedHandle map(CreatePrinterMap(szMap));
        const TestWindow stale(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                               GetModuleHandleW(nullptr), nullptr));
        HWND hOther = nullptr;
        ASSERT_TRUE(map.IsValid() && stale.IsValid());
        ASSERT_EQ(0, CheckMapPrinter(map.Get(), kPrinter, APPSEL_STATUS, stale.Get(), &hOther));
        klvtest::ImportCounter<struct SlotWindowTestTag, decltype(::GetPropW)> tests(m_core.Module(), "user32.dll",
                                                                                     "GetPropW", GetCurrentThreadId());
        ExpectOneWindow(MeetWithTheFirstHostHeld(m_core, tests));
    }
}

// The running window's claim is lost (its slot emptied, as any process of the logon may) and a
// second host's window takes the slot. When the first window ends it leaves the slot to the
// second, so that a third host hands its request over to the second instead of running another.
TEST_F(StartViewTest, AWindowThatEndsAfterAnotherTookItsSlotLeavesItToTheOther) {
    CScopedHandle second;
    HANDLE hSecond = nullptr;
    HWND hSecondWnd = nullptr;
    klvtest::DialogDriver driver(60000);
    const int iResult = driver.Run(
        [&] { return StartView(m_core, 2); },
        [&](klvtest::DialogDriver& d) {
            HWND hDlg = d.WaitForDialog();
            ASSERT_NE(nullptr, hDlg);
            ASSERT_EQ(SlotValue(hDlg), StatusSlot());
            ASSERT_TRUE(klvtest::WriteStatusWindowSlot(kPrinter, 0));
            second = StartSecondHost(L"--start-view 2");
            hSecond = second.Get();
            if (hSecond)
                PumpUntil([&] { return (hSecondWnd = FindStatusWindowOf(GetProcessId(hSecond))) != nullptr; }, 20000);
            klvtest::DialogDriver::PressButton(hDlg, IDOK);
        });
    EXPECT_EQ(0, iResult);
    ASSERT_NE(nullptr, hSecond);
    EXPECT_NE(nullptr, hSecondWnd) << "the second host ran no window";
    EXPECT_EQ(SlotValue(hSecondWnd), StatusSlot()) << "the second window keeps its slot";

    const CScopedHandle third = StartSecondHost(L"--start-view 2");
    HANDLE hThird = third.Get();
    HWND hThirdWnd = nullptr;
    if (hThird)
        PumpUntil([&] { return HasEnded(hThird) || (hThirdWnd = FindStatusWindowOf(GetProcessId(hThird))) != nullptr; },
                  20000);
    EXPECT_EQ(nullptr, hThirdWnd) << "a third host ran a second window";
    if (hThirdWnd) PostMessageW(hThirdWnd, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    EXPECT_EQ(0u, hThird ? EndOfSecondHost(hThird) : 1000u);
    if (hSecondWnd) PostMessageW(hSecondWnd, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    EXPECT_EQ(0u, EndOfSecondHost(hSecond));
    EXPECT_EQ(0u, StatusSlot());
}

}  // namespace
