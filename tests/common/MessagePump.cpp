/*
 * Drains the queue, asks the condition, then sleeps briefly, in a loop; the condition is asked at
 * least once, even with a zero timeout.
 */
#include "MessagePump.h"

bool PumpUntil(const std::function<bool()>& done, DWORD dwTimeoutMs, PostedMessages posted) {
    const bool bDispatch = posted == PostedMessages::Dispatch;
    const ULONGLONG deadline = GetTickCount64() + dwTimeoutMs;
    for (;;) {
        MSG msg;
        while (bDispatch && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done()) return true;
        const ULONGLONG now = GetTickCount64();
        // Must come before the subtraction below, which is unsigned and would wrap past the
        // deadline.
        if (now >= deadline) return false;
        // Conditions may change on other threads without a message: look again every 20 ms.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now < 20 ? deadline - now : 20),
                                  bDispatch ? QS_ALLINPUT : 0);
    }
}
