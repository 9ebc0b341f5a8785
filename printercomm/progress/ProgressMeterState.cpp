/*
 * Sets up the lock shared by the meter and its workers, and posts their notices to a window.
 */
#include "ProgressMeterState.h"

ProgressMeterState::ProgressMeterState(ProgressPauses pausesIn)
    : pauses(pausesIn), strLibrary(PROGRESS_DEFAULT_LIBRARY) {
    bLockReady = lock.Initialize();
}

void ProgressMeterState::PostNoticeTo(HWND hWnd, UINT uMsg, DWORD dwJobId) {
    {
        CCriticalLockScope scope(lock);
        if (!IsWindow(hWnd)) return;
        // The count rises before the post, so a notice is already counted when the window gets it.
        if (hWnd == hNoticeWnd) ++(uMsg == WM_PROGRESSIF_WAIT ? dwWaitNotices : dwStatusNotices);
    }
    PostMessageW(hWnd, uMsg, 0, dwJobId);
}

HWND ProgressMeterState::NoticeWindow() {
    CCriticalLockScope scope(lock);
    return hNoticeWnd;
}
