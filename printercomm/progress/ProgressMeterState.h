// What a progress meter shares with its workers: the job list, the progress record, the pending
// command, the wait reasons, the notice window and the interface choice, under one lock. The
// meter and each worker it starts hold it, so that a worker that its stop let go after the
// stop's bound still has what it reads, however long its last call lasts.
#pragma once
#include <windows.h>

#include "CCriticalLock.h"
#include "CJobArray.h"
#include "CWStr.h"
#include "ProgressData.h"

#define WM_PROGRESSIF_STATUS (WM_USER + 30)  // posted: 0, spooler job id
#define WM_PROGRESSIF_WAIT (WM_USER + 31)    // posted: 0, spooler job id
#define WM_PROGRESSIF_NOTIFY (WM_USER + 32)  // sent: 0, 0

// Library used when the driver names none, and the interface level it speaks.
#define PROGRESS_DEFAULT_LIBRARY L"zvipgi10.dll"

// Pauses of the progress worker: between its rounds (and while a wait reason stays open), and
// before it tries again after a read or command that did not succeed; and how long a stop waits
// for a worker that sits in a call before it lets the worker end by itself (one reply wait).
struct ProgressPauses {
    DWORD dwRoundMs = 1000;
    DWORD dwRetryMs = 10;
    DWORD dwStopBoundMs = 5000;
};

struct ProgressMeterState {
    explicit ProgressMeterState(ProgressPauses pausesIn);
    ProgressMeterState(const ProgressMeterState&) = delete;
    ProgressMeterState& operator=(const ProgressMeterState&) = delete;

    // Posts the notice (0, job id) to the window, counted for the meter's TakeNotice when it is
    // the notice window.
    void PostNoticeTo(HWND hWnd, UINT uMsg, DWORD dwJobId);
    HWND NoticeWindow();

    CCriticalLock lock;
    BOOL bLockReady = FALSE;
    const ProgressPauses pauses;
    CJobArray jobs;
    ProgressData progress = {};
    DWORD dwPendingTarget = 0;
    DWORD dwPendingCommand = 0;
    DWORD dwPendingReason = 0;
    BOOL bStatusReceived = FALSE;
    // A worker runs and looks at the list again: set when AddPMJob starts one, then the result
    // of each look of a worker not stopped but a last one; a stop of the meter clears it.
    BOOL bJobsRemaining = FALSE;
    DWORD dwWaitReason = 0;
    // Set once by Initialize, before any worker starts.
    CWStr strPrinter;
    CWStr strPort;
    HWND hNoticeWnd = nullptr;
    // Notices posted to the notice window and not yet taken, by message.
    DWORD dwStatusNotices = 0;
    DWORD dwWaitNotices = 0;
    INT_PTR autoClearMask = 0;
    BOOL bEnableProgress = FALSE;
    CWStr strLibrary;
    LONG lLevel = 1;
    CWStr strService;
};
