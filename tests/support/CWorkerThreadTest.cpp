// Stopping a worker from the thread that owns a window the worker sends to: the stop handles the
// send while it waits, also when the owner has already looked at its queue and seen the send.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <type_traits>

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

}  // namespace
