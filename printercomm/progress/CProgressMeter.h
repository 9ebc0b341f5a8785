// Follows the print jobs of one printer through the job-progress interface on a worker
// thread of its own: the job being printed, its document, paper settings, sheets, progress,
// status and wait reasons. A notice window is told by posted messages; job commands that the
// window leaves are performed by the worker.
#pragma once
#include "CCriticalLock.h"
#include "CJobArray.h"
#include "CWStr.h"
#include "CWorkerThread.h"
#include "ProgressData.h"
#include "ZvmaInterface.h"

#define WM_PROGRESSIF_STATUS (WM_USER + 30)  // posted: 0, spooler job id
#define WM_PROGRESSIF_WAIT (WM_USER + 31)    // posted: 0, spooler job id
#define WM_PROGRESSIF_NOTIFY (WM_USER + 32)  // sent: 0, 0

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

// Library used when the driver names none, and the interface level it speaks.
#define PROGRESS_DEFAULT_LIBRARY L"zvipgi10.dll"

// Pauses of the progress worker: between its rounds (and while a wait reason stays open), and
// before it tries again after a read or command that did not succeed.
struct ProgressPauses {
    DWORD dwRoundMs = 1000;
    DWORD dwRetryMs = 10;
};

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
    // Stops this meter's worker and waits for it; 1. A job added later starts a new worker.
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
    static void ThreadEntry(void* pContext);
    // Stops the worker and waits for it; a remote call that the service does not answer is
    // cancelled, so that the wait has a bound whatever the service does.
    void StopWorker();
    static void CancelRemoteCall(HANDLE hThread, void* pContext);
    void ProgressMain();
    // The loaded interface, or null: bNoMemory tells a context that could not be made.
    ZvmaContextOwner LoadInterface(bool& bNoMemory);
    void FollowJobs(ZvmaContext* pCtx);
    void FollowOpenHandle(ZvmaContext* pCtx);
    // Drops the listed jobs that the spooler no longer knows; TRUE while jobs remain. After a
    // last look the worker ends whatever remains, and the next job added starts another.
    BOOL IsJobRemaining(BOOL bLastLook);
    void DeleteOldestJob();
    void ProgressMeterProc(DWORD dwJobId);
    BOOL ReceiveJobInfo(DWORD dwJobId);
    BOOL ReceiveJobStatus();
    BOOL GetJobInfoString(DWORD dwType, WCHAR (&szField)[kProgressTextChars]);
    BOOL ReadDocument(WCHAR (&szDocument)[kProgressTextChars + 1]);
    void ReadPaperTexts();
    void SetJobHostInfo();
    BOOL CheckWaitReason(DWORD dwJobId);
    int SendJobCommand(DWORD dwJobId);
    void NotifyReceiveStatus(DWORD dwJobId);
    // Posts the notice (0, job id) to the notice window and counts it for TakeNotice.
    void PostNotice(UINT uMsg, DWORD dwJobId);
    // Posts the notice (0, job id) to the window, counted for TakeNotice when it is the notice
    // window.
    void PostNoticeTo(HWND hWnd, UINT uMsg, DWORD dwJobId);
    void ChooseProgressLibrary();
    CWStr GetVifPath();
    BOOL ReadEnableProgress();

    BOOL GetInfo(DWORD dwType, void* pBuffer, DWORD dwSize);
    BOOL SetInfo(DWORD dwType, DWORD dwValue);
    HWND NoticeWindow();
    BOOL IsStopped() const;
    // Pauses the worker; a stop request ends the pause early.
    void Pause(DWORD dwMilliseconds) const;

    CCriticalLock m_lock;
    CJobArray m_JobArray;
    ProgressData m_progress = {};
    DWORD m_dwPendingTarget = 0;
    DWORD m_dwPendingCommand = 0;
    DWORD m_dwPendingReason = 0;
    BOOL m_bStatusReceived = FALSE;
    // A worker runs and looks at the list again: set when AddPMJob starts one, then the result
    // of each look but a last one, which clears it.
    BOOL m_bJobsRemaining = FALSE;
    DWORD m_dwWaitReason = 0;
    CWStr m_strPrinter;
    CWStr m_strPort;
    DWORD m_dwStartJobId = 0;
    INT_PTR m_hProgMeterIF = 0;
    DWORD m_dwJobId = 0;
    HWND m_hNoticeWnd = nullptr;
    // Notices posted to the notice window and not yet taken, by message.
    DWORD m_dwStatusNotices = 0;
    DWORD m_dwWaitNotices = 0;
    INT_PTR m_autoClearMask = 0;
    BOOL m_bEnableProgress = FALSE;
    struct InkSetData {
        WORD wICNum;
        WORD wOPIC[31];
    } m_InkSetID = {0xFFFF, {}};
    CWStr m_strLibrary;
    LONG m_lLevel = 1;
    CWStr m_strService;
    BOOL m_bLockReady = FALSE;
    const ProgressPauses m_Pauses;
    // Breaks off the running worker's remote calls when its stop has to.
    ZvmaCallCancel m_CallCancel;
    // This meter's own worker: stopping one meter never stops another.
    CWorkerThread m_Worker;
    // The interface context of the running worker, held by ProgressMain; used only on the
    // worker's thread.
    ZvmaContext* m_pCtx = nullptr;
};
