// Two tray starts of one printer in this process, each on a thread of its own, take turns on the
// shared map: one held inside its claim keeps the other out until its claim is complete.
#include "TrayFrameFixture.h"

#include <atomic>
#include <string>
#include <thread>

#include "CMainFrame.h"
#include "ImportCounter.h"
#include "Owners.h"
#include "SharedPrinterMap.h"

using namespace traytest;
using namespace trayframe;

namespace {

constexpr DWORD kTurnsWaitMs = 30000;

// A tray start on a thread of its own: its frame is made there, checks the printer's map when
// told to, and ends with the object.
class ThreadedTrayStart {
public:
    explicit ThreadedTrayStart(const std::wstring& port) : m_thread([this, port] { Run(port); }) {
        WaitForSingleObject(m_made.Get(), kTurnsWaitMs);
    }
    ~ThreadedTrayStart() {
        SetEvent(m_end.Get());
        m_thread.join();
    }
    ThreadedTrayStart(const ThreadedTrayStart&) = delete;
    ThreadedTrayStart& operator=(const ThreadedTrayStart&) = delete;

    HWND Window() const { return m_hWnd; }
    DWORD ThreadId() const { return m_dwThreadId; }
    void Check() const { SetEvent(m_go.Get()); }
    // DuplicationChk's result; -1 until it has one.
    int Result() const { return m_iResult; }

private:
    void Run(const std::wstring& port) {
        CMainFrame frame{ShortTimings()};
        if (frame.Create(GetModuleHandleW(nullptr)) &&
            frame.SetNames(L"KSI-100", kPrinter, port.c_str(), klvprinters::kSampleDriver))
            m_hWnd = frame.Window();
        m_dwThreadId = GetCurrentThreadId();
        SetEvent(m_made.Get());
        if (m_hWnd && WaitForSingleObject(m_go.Get(), kTurnsWaitMs) == WAIT_OBJECT_0)
            m_iResult = frame.DuplicationChk();
        WaitForSingleObject(m_end.Get(), kTurnsWaitMs);
    }

    CScopedHandle m_made{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    CScopedHandle m_go{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    CScopedHandle m_end{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    HWND m_hWnd = nullptr;
    DWORD m_dwThreadId = 0;
    std::atomic<int> m_iResult{-1};
    std::thread m_thread;  // last: it runs on the members above
};

struct WindowMarkTag {};

// Counts one thread's waits for the session's lock of the tray claims, known by the lock's bound:
// meanwhile this program's import of WaitForSingleObject points to the watch.
class PrinterMapLockWaits {
public:
    explicit PrinterMapLockWaits(DWORD dwThreadId)
        : m_hook(GetModuleHandleW(nullptr), "kernel32.dll", "WaitForSingleObject", &Watch,
                 [dwThreadId] { SetUp(dwThreadId); }) {}
    bool Ok() const { return m_hook.Ok(); }
    LONG Calls() const { return InterlockedCompareExchange(&s_count, 0, 0); }

private:
    using Hook = klvtest::ImportHook<PrinterMapLockWaits, decltype(::WaitForSingleObject)>;
    static void SetUp(DWORD dwThreadId) {
        s_dwThreadId = dwThreadId;
        s_count = 0;
    }
    static DWORD WINAPI Watch(HANDLE hHandle, DWORD dwMilliseconds) {
        if (GetCurrentThreadId() == s_dwThreadId && dwMilliseconds == kPrinterMapLockWaitMs)
            InterlockedIncrement(&s_count);
        return Hook::System()(hHandle, dwMilliseconds);
    }
    Hook m_hook;
    static inline DWORD s_dwThreadId = 0;
    static inline LONG s_count = 0;
};

}  // namespace

// The first start is held inside its claim: its window is in the printer's tray slot, but not yet
// the mark by which the next start believes it (the window's property, set last). A second start
// made meanwhile waits for the first (the session's lock of the tray claims) instead of taking the
// slot as a dead window's: once the first is let go, the second finds its window, hands over, and
// the slot holds the first's window.
TEST_F(TrayFrame, ASecondStartWaitsUntilTheFirstHasCompletedItsClaim) {
    const ThreadedTrayStart first(m_port), second(m_port);
    ASSERT_NE(first.Window(), nullptr);
    ASSERT_NE(second.Window(), nullptr);
    {
        klvtest::ImportCounter<WindowMarkTag, decltype(::SetPropW)> marks(GetModuleHandleW(nullptr), "user32.dll",
                                                                          "SetPropW", first.ThreadId());
        ASSERT_TRUE(marks.Ok());
        marks.Hold(kTurnsWaitMs);
        first.Check();
        ASSERT_TRUE(PumpUntil([&] { return marks.Calls() > 0 || first.Result() >= 0; }, 15000));
        ASSERT_EQ(first.Result(), -1) << "the first is held in its claim";
        ASSERT_EQ(TraySlot(kPrinter), first.Window()) << "its window is in the slot, not yet marked";

        const PrinterMapLockWaits waits(second.ThreadId());
        ASSERT_TRUE(waits.Ok());
        second.Check();
        // The second waits for the first or, without the lock, completes its check meanwhile.
        ASSERT_TRUE(PumpUntil([&] { return waits.Calls() > 0 || second.Result() >= 0; }, 15000));
        marks.Release();
        ASSERT_TRUE(PumpUntil([&] { return first.Result() >= 0 && second.Result() >= 0; }, 15000));
    }
    EXPECT_EQ(first.Result(), 1);
    EXPECT_EQ(second.Result(), 0) << "the second found the first's window and handed over";
    EXPECT_EQ(TraySlot(kPrinter), first.Window());
}
