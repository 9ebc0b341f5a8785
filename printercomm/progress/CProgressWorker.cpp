// The progress meter's worker thread: it follows the printer's spooler jobs and, for each, the
// progress library's job until it ends.
#include "CProgressWorker.h"
#include "CProgressMeter.h"
#include "CPrinterHandle.h"
#include "CTraceLog.h"
#include <vector>
#include <winspool.h>

namespace {

constexpr DWORD kWaitFlagNotify = 0x2000;

}  // namespace

CProgressWorker::CProgressWorker(std::shared_ptr<ProgressMeterState> pState, DWORD dwStartJobId)
    : m_pState(std::move(pState)), m_dwStartJobId(dwStartJobId) {}

void CProgressWorker::Main(const std::shared_ptr<void>& pContext, const CWorkerThread::StopToken& stop) {
    auto* pWorker = static_cast<CProgressWorker*>(pContext.get());
    pWorker->m_pStop = &stop;
    pWorker->ProgressMain();
}

ZvmaContextOwner CProgressWorker::LoadInterface(bool& bNoMemory) {
    CTraceLog trace(L"CProgressWorker::LoadInterface");
    for (;;) {
        ZvmaContextOwner context = ZVMA_CreateContext(&m_CallCancel);
        bNoMemory = context == nullptr;
        if (!context) return nullptr;
        CWStr strLibrary;
        CWStr strService;
        LONG lLevel = 1;
        {
            CCriticalLockScope lock(m_pState->lock);
            strLibrary = m_pState->strLibrary;
            strService = m_pState->strService;
            lLevel = m_pState->lLevel;
        }
        LPCWSTR lpszService = strService.IsEmpty() ? nullptr : static_cast<LPCWSTR>(strService);
        if (ZVMA_Load(context.get(), strLibrary, m_pState->strPrinter, m_dwStartJobId, lpszService)) return context;
        context.reset();
        trace.Print(L"error ZVMA_Load %s\n", static_cast<LPCWSTR>(strLibrary));
        // A load that the stop broke off says nothing about the library.
        if (lLevel != 2 || IsStopped()) return nullptr;
        // The library that the driver names cannot be had: the default one stands in.
        CCriticalLockScope lock(m_pState->lock);
        m_pState->strLibrary = PROGRESS_DEFAULT_LIBRARY;
        m_pState->lLevel = 1;
    }
}

void CProgressWorker::ProgressMain() {
    CTraceLog trace(L"CProgressWorker::ProgressMain");
    bool bNoMemory = false;
    const ZvmaContextOwner context = LoadInterface(bNoMemory);
    m_pCtx = context.get();
    if (!m_pCtx) {
        // Without memory for the context, or stopped, the worker just ends and the jobs stay
        // listed. Without the interface the oldest job is dropped, and with it every job that
        // the spooler no longer lists; this is the worker's last look, so the next job added
        // starts a worker that looks again, and a job the spooler forgets meanwhile cannot keep
        // the window open.
        if (!bNoMemory && !IsStopped()) {
            DeleteOldestJob();
            IsJobRemaining(TRUE);
        }
        return;
    }
    if (IsJobRemaining(FALSE)) FollowJobs(m_pCtx);
    ZVMA_Free(m_pCtx, m_pCtx->hInstance);
    m_pCtx = nullptr;
}

void CProgressWorker::FollowJobs(ZvmaContext* pCtx) {
    CTraceLog trace(L"CProgressWorker::FollowJobs");
    while (!IsStopped()) {
        std::vector<DWORD> jobIds;
        {
            CCriticalLockScope lock(m_pState->lock);
            jobIds = m_pState->jobs.GetJobIds();
        }
        m_hProgMeterIF = 0;
        for (DWORD dwJobId : jobIds) {
            m_hProgMeterIF = ZVMA_Open(pCtx, m_pState->strPrinter, m_pState->strPort, m_pState->lLevel, dwJobId);
            if (m_hProgMeterIF) break;
        }
        if (m_hProgMeterIF)
            FollowOpenHandle(pCtx);
        else
            trace.Print(L"error ZVMA_Open\n");
        Pause(m_pState->pauses.dwRoundMs);
        // A stop during the pause ends the worker here, before it asks the spooler.
        if (IsStopped() || !IsJobRemaining(FALSE)) break;
    }
}

void CProgressWorker::FollowOpenHandle(ZvmaContext* pCtx) {
    CTraceLog trace(L"CProgressWorker::FollowOpenHandle");
    while (!IsStopped() && ZVMA_Test(pCtx, m_hProgMeterIF)) {
        m_dwJobId = static_cast<DWORD>(ZVMA_GetCurrentJob(pCtx, m_hProgMeterIF));
        DWORD dwJobId = 0;
        DWORD dwParam = 0;
        BOOL bListed = FALSE;
        if (GetInfo(ZVM_JOBINFO_WINJOBID, &dwJobId, sizeof(dwJobId))) {
            CCriticalLockScope lock(m_pState->lock);
            if (const CJobArray::Node* pNode = m_pState->jobs.Find(dwJobId)) {
                bListed = TRUE;
                dwParam = pNode->dwParam;
                m_pState->progress = ProgressData{};
                m_pState->progress.dwJobId = dwJobId;
                m_pState->progress.dwParam = dwParam;
            }
        }
        if (!bListed) {
            trace.Print(L"job %u is not followed\n", dwJobId);
            Pause(m_pState->pauses.dwRoundMs);
            continue;
        }
        SetJobHostInfo();
        DWORD dwFlags = 0;
        if (GetInfo(ZVM_JOBINFO_WAITFLAG, &dwFlags, sizeof(dwFlags)) && (dwFlags & kWaitFlagNotify)) {
            HWND hWnd = m_pState->NoticeWindow();
            if (hWnd && !IsStopped()) SendMessageW(hWnd, WM_PROGRESSIF_NOTIFY, 0, 0);
        }
        if (CheckWaitReason(dwJobId)) ProgressMeterProc(dwJobId);
        if (IsStopped()) break;
        NotifyReceiveStatus(dwJobId);
        {
            CCriticalLockScope lock(m_pState->lock);
            m_pState->jobs.Remove(dwJobId);
        }
        m_dwJobId = 0;
        Pause(m_pState->pauses.dwRoundMs);
    }
    {
        CCriticalLockScope lock(m_pState->lock);
        m_pState->progress = ProgressData{};
        m_pState->dwPendingTarget = m_pState->dwPendingCommand = m_pState->dwPendingReason = 0;
    }
    ZVMA_Close(pCtx, m_hProgMeterIF);
    m_hProgMeterIF = 0;
}

BOOL CProgressWorker::IsJobRemaining(BOOL bLastLook) {
    CTraceLog trace(L"CProgressWorker::IsJobRemaining");
    std::vector<DWORD> jobIds;
    BOOL bEnableProgress = FALSE;
    {
        CCriticalLockScope lock(m_pState->lock);
        bEnableProgress = m_pState->bEnableProgress;
        jobIds = m_pState->jobs.GetJobIds();
        // A job added from now on is not in this look: it starts a worker of its own.
        if (bLastLook) m_pState->bJobsRemaining = FALSE;
    }
    // Jobs that the spooler no longer knows are dropped, unless the debug switch keeps them.
    std::vector<DWORD> vanished;
    if (!bEnableProgress) {
        CPrinterHandle hPrinter(m_pState->strPrinter);
        for (DWORD i = 0; hPrinter.IsOpen() && i < jobIds.size(); ++i) {
            BYTE bProbe = 0;
            DWORD cbNeeded = 0;  // preset: Wine leaves it unwritten for a job it does not know
            SetLastError(ERROR_SUCCESS);
            GetJobW(hPrinter.Get(), jobIds[i], 1, &bProbe, sizeof(bProbe), &cbNeeded);
            if (!cbNeeded || GetLastError() == ERROR_INVALID_PARAMETER) vanished.push_back(jobIds[i]);
        }
    }
    CCriticalLockScope lock(m_pState->lock);
    for (DWORD dwJobId : vanished) {
        trace.Print(L"job %u has left the spooler\n", dwJobId);
        m_pState->jobs.Remove(dwJobId);
    }
    const BOOL bRemaining = m_pState->jobs.GetCount() ? TRUE : FALSE;
    // Under the lock that the meter's stop takes too: a look after the stop says nothing.
    if (!bLastLook && !IsStopped()) m_pState->bJobsRemaining = bRemaining;
    if (!bRemaining) trace.Print(L"size of m_pState->jobs = 0\n");
    return bRemaining;
}

void CProgressWorker::PostNotice(UINT uMsg, DWORD dwJobId) {
    if (!IsStopped()) m_pState->PostNoticeTo(m_pState->NoticeWindow(), uMsg, dwJobId);
}

void CProgressWorker::DeleteOldestJob() {
    CTraceLog trace(L"CProgressWorker::DeleteOldestJob");
    CCriticalLockScope lock(m_pState->lock);
    trace.Print(L"Delete Oldest Job\n");
    m_pState->jobs.RemoveAt(0);
}

void CProgressWorker::ProgressMeterProc(DWORD dwJobId) {
    CTraceLog trace(L"CProgressWorker::ProgressMeterProc");
    ZVMA_StartProgress(m_pCtx, m_hProgMeterIF, static_cast<LONG>(m_dwJobId));
    ReceiveJobInfo(dwJobId);
    while (ZVMA_TestJob(m_pCtx, m_hProgMeterIF, static_cast<LONG>(m_dwJobId)) && !IsStopped()) {
        SetJobHostInfo();
        if (!CheckWaitReason(dwJobId)) {
            Pause(m_pState->pauses.dwRetryMs);
            continue;
        }
        if (!ReceiveJobStatus()) {
            trace.Print(L"error ReceiveJobStatus\n");
            Pause(m_pState->pauses.dwRetryMs);
            continue;
        }
        NotifyReceiveStatus(dwJobId);
        Pause(SendJobCommand(dwJobId) ? m_pState->pauses.dwRoundMs : m_pState->pauses.dwRetryMs);
    }
    ZVMA_EndProgress(m_pCtx, m_hProgMeterIF, static_cast<LONG>(m_dwJobId));
    CCriticalLockScope lock(m_pState->lock);
    m_pState->bStatusReceived = FALSE;
}

BOOL CProgressWorker::GetInfo(DWORD dwType, void* pBuffer, DWORD dwSize) {
    DWORD dwReturned = 0;
    return ZVMA_GetJobInfo(m_pCtx, m_hProgMeterIF, static_cast<LONG>(m_dwJobId), dwType, pBuffer, dwSize, &dwReturned)
               ? TRUE
               : FALSE;
}

BOOL CProgressWorker::SetInfo(DWORD dwType, DWORD dwValue) {
    return ZVMA_SetJobInfo(m_pCtx, m_hProgMeterIF, static_cast<LONG>(m_dwJobId), dwType, &dwValue) ? TRUE : FALSE;
}
