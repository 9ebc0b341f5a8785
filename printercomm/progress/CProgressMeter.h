// Follows the print jobs of one printer through the job-progress interface on a worker
// thread of its own: the job being printed, its document, paper settings, sheets, progress,
// status and wait reasons. A notice window is told by posted messages; job commands that the
// window leaves are performed by the worker. The meter's stop waits one reply wait at most
// (ProgressPauses::dwStopBoundMs), whatever the worker's last call does: a worker still in a
// call then is let go and ends by itself (CProgressWorker).
#pragma once
#include <memory>

#include "CWorkerThread.h"
#include "ProgressMeterState.h"

class CProgressWorker;

// Job commands (pending command of the window, ZVM_JOBINFO_COMMAND of the service).
enum : DWORD {
    ZVM_COMMAND_PAUSE = 1,
    ZVM_COMMAND_RESUME = 2,
    ZVM_COMMAND_DELETE = 3,
    ZVM_COMMAND_BKSAVE = 10,
    ZVM_COMMAND_CONTIN_MSGON = 11,
    ZVM_COMMAND_CONTIN_MSGOFF = 12,
    ZVM_COMMAND_CLSAVE = 13,
    ZVM_COMMAND_CLCONT_MSGON = 14,
    ZVM_COMMAND_CLCONT_MSGOFF = 15,
};

// Kinds of CProgressMeter::SetNoticeWindow.
enum : int { PROGRESS_NOTICE_WINDOW = 1, PROGRESS_NOTICE_AUTOCLEAR = 2 };

class CProgressMeter {
public:
    explicit CProgressMeter(ProgressPauses pauses = {});
    virtual ~CProgressMeter();
    CProgressMeter(const CProgressMeter&) = delete;
    CProgressMeter& operator=(const CProgressMeter&) = delete;

    // Once per meter: -1 when the lock could not be set up, 0 when already initialised,
    // else 1 after choosing the progress library, its level and the service name.
    int Initialize(LPCWSTR lpszPrinter, LPCWSTR lpszPort);
    // FALSE when the job is listed already; else lists it and starts a worker when no worker
    // looks at the list again.
    BOOL AddPMJob(DWORD dwJobId, DWORD dwParam);
    // Stops this meter's worker and waits for it, one reply wait at most; 1. The jobs stay
    // listed; a job added during the stop (from a message that the wait handles, or another
    // thread) or later starts a new worker.
    int Destroy();

    DWORD GetJobCount();
    // Spooler job id at a position (0-based); 0 at or beyond the count.
    DWORD GetJobId(DWORD dwPosition);
    // Removes the job at a position under the lock (the offline cancel of the status window).
    void RemoveJobAt(DWORD dwPosition);

    void CancelJob(DWORD dwJobId, DWORD dwReason);
    void SetJobCommand(DWORD dwJobId, DWORD dwCommand);
    BOOL GetWaitReason(DWORD* pdwReason);
    void ClearWaitReason(DWORD dwReason);
    // A new notice window starts with no notices posted to it.
    void SetNoticeWindow(int iKind, INT_PTR value);
    int GetNoticeWindow(int iKind, HWND* phWnd);
    // TRUE once for each WM_PROGRESSIF_STATUS or WM_PROGRESSIF_WAIT this meter posted to the
    // window while it was the notice window; a message that the meter did not post (another
    // process can post these) gives FALSE.
    BOOL TakeNotice(HWND hWnd, UINT uMsg);
    // Hands a wait notice on to the window as this meter's own: (0, the record's job id), which
    // TakeNotice takes there while the window is the notice window (a window that handed the
    // notices back hands on after it).
    void HandOnWait(HWND hWnd);
    BOOL GetJobStatus(ProgressData* pData);
    // Spooler job id of the progress record, also before the job's first status (0 when none).
    DWORD GetRecordJobId();

    // What Initialize chose (for the status window's trace and the tests).
    CWStr GetProgressLibrary();
    LONG GetInterfaceLevel();
    CWStr GetServiceName();

private:
    // Stops the worker and waits for it: a remote call that the service does not answer is
    // cancelled, and after the bound a worker still in a call is let go to end by itself, so
    // that the wait has a bound whatever the service, the library or a cancel does.
    void StopWorker();
    static void CancelRemoteCall(HANDLE hThread, void* pContext);
    void ChooseProgressLibrary();
    CWStr GetVifPath();
    BOOL ReadEnableProgress();

    // Shared with the workers this meter starts.
    const std::shared_ptr<ProgressMeterState> m_pState;
    // The worker last started (under the state's lock): the one a stop cancels.
    std::shared_ptr<CProgressWorker> m_pWorker;
    // This meter's own worker thread: stopping one meter never stops another.
    CWorkerThread m_Worker;
};
