// Stopping a worker from the thread that owns a window the worker sends to: the stop handles the
// send while it waits, also when the owner has already looked at its queue and seen the send. A
// second stop that ends the thread while the first waits leaves the first a wait, not a spin.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "CWorkerThread.h"

namespace {

constexpr UINT kSendLimitMs = 5000;

struct SendContext {
    HWND hWnd;
    bool bHandled = false;
};

void SendText(void* pContext) {
    auto* context = static_cast<SendContext*>(pContext);
    DWORD_PTR dwResult = 0;
    context->bHandled = SendMessageTimeoutW(context->hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"handled"),
                                            SMTO_NORMAL, kSendLimitMs, &dwResult) != 0;
}

TEST(CWorkerThread, StopHandlesASendTheOwnerHasAlreadySeen) {
    const std::unique_ptr<std::remove_pointer_t<HWND>, decltype(&DestroyWindow)> window(
        CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr), DestroyWindow);
    ASSERT_TRUE(window);
    SendContext context{window.get()};
    CWorkerThread worker;
    ASSERT_TRUE(worker.Start(SendText, &context));
    // Looking at the queue marks the waiting send as seen.
    while (!(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE)) Sleep(1);
    worker.Stop(TRUE);
    EXPECT_TRUE(context.bHandled) << "the send waited out its limit";
    wchar_t szText[16] = {};
    GetWindowTextW(window.get(), szText, 16);
    EXPECT_EQ(std::wstring(L"handled"), szText);
}

// A worker that runs until released, and a stop whose first interrupt releases it and has a
// second stop end it: nested in the interrupt (as a message sent to the stopping thread runs a
// stop inside its wait) or on another thread meanwhile.
struct SecondStopCase {
    const char* name;
    bool bOtherThread;
};

struct StopsMeeting {
    CScopedHandle release{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    CWorkerThread worker;
    bool bOtherThread = false;
    std::atomic<int> interrupts{0};
    std::atomic<bool> bWorkerDone{false};
    // Whether the worker was done when the first stop returned.
    std::atomic<bool> bDoneAtReturn{false};
};

void WaitForRelease(void* pContext) {
    auto* meeting = static_cast<StopsMeeting*>(pContext);
    WaitForSingleObject(meeting->release.Get(), kSendLimitMs * 4);
    meeting->bWorkerDone = true;
}

void ReleaseAndStopAgain(HANDLE, void* pContext) {
    auto* meeting = static_cast<StopsMeeting*>(pContext);
    if (meeting->interrupts++ != 0) return;
    SetEvent(meeting->release.Get());
    if (meeting->bOtherThread)
        std::thread([meeting] { meeting->worker.Stop(TRUE); }).join();
    else
        meeting->worker.Stop(TRUE);
}

void FirstStop(void* pContext) {
    auto* meeting = static_cast<StopsMeeting*>(pContext);
    meeting->worker.StopInterrupting(ReleaseAndStopAgain, meeting, 0, 1);
    meeting->bDoneAtReturn = meeting->bWorkerDone.load();
}

class SecondStop : public ::testing::TestWithParam<SecondStopCase> {};

TEST_P(SecondStop, FirstStopReturnsOnceTheThreadHasEnded) {
    // Kept past a failed test: a first stop that spins still reads it.
    static std::vector<std::shared_ptr<StopsMeeting>> s_leftBehind;
    auto meeting = std::make_shared<StopsMeeting>();
    meeting->bOtherThread = GetParam().bOtherThread;
    ASSERT_TRUE(meeting->worker.Start(WaitForRelease, meeting.get()));
    CWorkerThread first;
    ASSERT_TRUE(first.Start(FirstStop, meeting.get()));
    // The watchdog: a first stop that spins on the handle the second closed never returns.
    const BOOL bReturned = first.Join(kSendLimitMs * 4);
    if (!bReturned) {
        first.Detach();
        s_leftBehind.push_back(meeting);
    }
    ASSERT_TRUE(bReturned) << "the first stop did not return once the thread had ended";
    EXPECT_TRUE(meeting->bDoneAtReturn) << "the first stop returned before the thread had ended";
    EXPECT_EQ(1, meeting->interrupts.load()) << "the first stop interrupted a thread that had ended";
    EXPECT_FALSE(meeting->worker.HasThread());
}

INSTANTIATE_TEST_SUITE_P(Stops, SecondStop,
                         ::testing::Values(SecondStopCase{"Nested", false}, SecondStopCase{"OtherThread", true}),
                         [](const ::testing::TestParamInfo<SecondStopCase>& info) { return info.param.name; });

// A start while the thread of an earlier start still runs is refused: one object never runs
// two threads, whose stops would meet.
TEST(CWorkerThread, StartWhileTheThreadRunsIsRefused) {
    StopsMeeting meeting;
    ASSERT_TRUE(meeting.worker.Start(WaitForRelease, &meeting));
    EXPECT_FALSE(meeting.worker.Start(WaitForRelease, &meeting));
    EXPECT_TRUE(meeting.worker.IsRunning()) << "the refused start changed the running thread's flag";
    SetEvent(meeting.release.Get());
    meeting.worker.Stop(TRUE);
    EXPECT_FALSE(meeting.worker.HasThread());
}

}  // namespace
