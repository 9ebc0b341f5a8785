// One run of a progress meter's worker: it loads the job-progress interface, follows the
// printer's listed jobs through it and ends when no job remains or its stop is asked. It owns
// what it uses (the meter's shared state, its interface context, its call cancel), so that a
// worker which its stop let go after the stop's bound finishes or abandons its last call and
// ends by itself. A stopped worker posts and sends nothing to the window and does not ask the
// spooler again after a pause; once the stop has refused or cancelled its calls (before the
// bound), it makes no call to the progress library or the status service.
#pragma once
#include <memory>

#include "CWorkerThread.h"
#include "ProgressMeterState.h"
#include "ZvmaInterface.h"

class CProgressWorker {
public:
    CProgressWorker(std::shared_ptr<ProgressMeterState> pState, DWORD dwStartJobId);
    CProgressWorker(const CProgressWorker&) = delete;
    CProgressWorker& operator=(const CProgressWorker&) = delete;

    // The worker thread's main (a CWorkerThread::OwningMain of a CProgressWorker).
    static void Main(const std::shared_ptr<void>& pContext, const CWorkerThread::StopToken& stop);
    // From the stopping thread, when the worker has not ended after the stop's grace: from now
    // on no interface call goes out, and a remote call in progress is broken off where the
    // transport lets it.
    void CancelCall(HANDLE hThread) { m_CallCancel.Cancel(hThread); }

private:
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
    // Posts the notice (0, job id) to the notice window, unless the worker is stopped.
    void PostNotice(UINT uMsg, DWORD dwJobId);

    BOOL GetInfo(DWORD dwType, void* pBuffer, DWORD dwSize);
    BOOL SetInfo(DWORD dwType, DWORD dwValue);
    BOOL IsStopped() const { return !m_pStop->IsRunning(); }
    // Pauses the worker; a stop request ends the pause early.
    void Pause(DWORD dwMilliseconds) const { m_pStop->Pause(dwMilliseconds); }

    const std::shared_ptr<ProgressMeterState> m_pState;
    const DWORD m_dwStartJobId;
    // The run's stop, set by Main before anything else runs.
    const CWorkerThread::StopToken* m_pStop = nullptr;
    ZvmaCallCancel m_CallCancel;
    // The interface context, held by ProgressMain.
    ZvmaContext* m_pCtx = nullptr;
    INT_PTR m_hProgMeterIF = 0;
    DWORD m_dwJobId = 0;
    struct InkSetData {
        WORD wICNum;
        WORD wOPIC[31];
    } m_InkSetID = {0xFFFF, {}};
};
