// The progress meter's worker thread: it follows the printer's spooler jobs and, for each, the
// progress library's job until it ends.
#include "CProgressMeter.h"
#include "CPrinterHandle.h"
#include "CTraceLog.h"
#include <vector>
#include <winspool.h>

namespace {

constexpr DWORD kWaitFlagNotify = 0x2000;

}  // namespace

void CProgressMeter::ThreadEntry(void* pContext) { static_cast<CProgressMeter*>(pContext)->ProgressMain(); }

ZvmaContextOwner CProgressMeter::LoadInterface(bool& bNoMemory) {
    CTraceLog trace(L"CProgressMeter::LoadInterface");
    for (;;) {
        ZvmaContextOwner context = ZVMA_CreateContext(&m_CallCancel);
        bNoMemory = context == nullptr;
        if (!context) return nullptr;
        CWStr strLibrary;
        CWStr strService;
        LONG lLevel = 1;
        {
            CCriticalLockScope lock(m_lock);
            strLibrary = m_strLibrary;
            strService = m_strService;
            lLevel = m_lLevel;
        }
        LPCWSTR lpszService = strService.IsEmpty() ? nullptr : static_cast<LPCWSTR>(strService);
        if (ZVMA_Load(context.get(), strLibrary, m_strPrinter, m_dwStartJobId, lpszService)) return context;
        context.reset();
        trace.Print(L"error ZVMA_Load %s\n", static_cast<LPCWSTR>(strLibrary));
        // A load that the stop broke off says nothing about the library.
        if (lLevel != 2 || IsStopped()) return nullptr;
        // The library that the driver names cannot be had: the default one stands in.
        CCriticalLockScope lock(m_lock);
        m_strLibrary = PROGRESS_DEFAULT_LIBRARY;
        m_lLevel = 1;
    }
}

void CProgressMeter::ProgressMain() {
    CTraceLog trace(L"CProgressMeter::ProgressMain");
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

void CProgressMeter::FollowJobs(ZvmaContext* pCtx) {
    CTraceLog trace(L"CProgressMeter::FollowJobs");
    while (!IsStopped()) {
        std::vector<DWORD> jobIds;
        {
            CCriticalLockScope lock(m_lock);
            jobIds = m_JobArray.GetJobIds();
        }
        m_hProgMeterIF = 0;
        for (DWORD dwJobId : jobIds) {
            m_hProgMeterIF = ZVMA_Open(pCtx, m_strPrinter, m_strPort, m_lLevel, dwJobId);
            if (m_hProgMeterIF) break;
        }
        if (m_hProgMeterIF)
            FollowOpenHandle(pCtx);
        else
            trace.Print(L"error ZVMA_Open\n");
        Pause(m_Pauses.dwRoundMs);
        if (!IsJobRemaining(FALSE)) break;
    }
}

void CProgressMeter::FollowOpenHandle(ZvmaContext* pCtx) {
    CTraceLog trace(L"CProgressMeter::FollowOpenHandle");
    while (!IsStopped() && ZVMA_Test(pCtx, m_hProgMeterIF)) {
        m_dwJobId = static_cast<DWORD>(ZVMA_GetCurrentJob(pCtx, m_hProgMeterIF));
        DWORD dwJobId = 0;
        DWORD dwParam = 0;
        BOOL bListed = FALSE;
        if (GetInfo(ZVM_JOBINFO_WINJOBID, &dwJobId, sizeof(dwJobId))) {
            CCriticalLockScope lock(m_lock);
            if (const CJobArray::Node* pNode = m_JobArray.Find(dwJobId)) {
                bListed = TRUE;
                dwParam = pNode->dwParam;
                m_progress = ProgressData{};
                m_progress.dwJobId = dwJobId;
                m_progress.dwParam = dwParam;
            }
        }
        if (!bListed) {
            trace.Print(L"job %u is not followed\n", dwJobId);
            Pause(m_Pauses.dwRoundMs);
            continue;
        }
        SetJobHostInfo();
        DWORD dwFlags = 0;
        if (GetInfo(ZVM_JOBINFO_WAITFLAG, &dwFlags, sizeof(dwFlags)) && (dwFlags & kWaitFlagNotify)) {
            if (HWND hWnd = NoticeWindow()) SendMessageW(hWnd, WM_PROGRESSIF_NOTIFY, 0, 0);
        }
        if (CheckWaitReason(dwJobId)) ProgressMeterProc(dwJobId);
        if (IsStopped()) break;
        NotifyReceiveStatus(dwJobId);
        {
            CCriticalLockScope lock(m_lock);
            m_JobArray.Remove(dwJobId);
        }
        m_dwJobId = 0;
        Pause(m_Pauses.dwRoundMs);
    }
    {
        CCriticalLockScope lock(m_lock);
        m_progress = ProgressData{};
        m_dwPendingTarget = m_dwPendingCommand = m_dwPendingReason = 0;
    }
    ZVMA_Close(pCtx, m_hProgMeterIF);
    m_hProgMeterIF = 0;
}

BOOL CProgressMeter::IsJobRemaining(BOOL bLastLook) {
    CTraceLog trace(L"CProgressMeter::IsJobRemaining");
    std::vector<DWORD> jobIds;
    BOOL bEnableProgress = FALSE;
    {
        CCriticalLockScope lock(m_lock);
        bEnableProgress = m_bEnableProgress;
        jobIds = m_JobArray.GetJobIds();
        // A job added from now on is not in this look: it starts a worker of its own.
        if (bLastLook) m_bJobsRemaining = FALSE;
    }
    // Jobs that the spooler no longer knows are dropped, unless the debug switch keeps them.
    std::vector<DWORD> vanished;
    if (!bEnableProgress) {
        CPrinterHandle hPrinter(m_strPrinter);
        for (DWORD i = 0; hPrinter.IsOpen() && i < jobIds.size(); ++i) {
            BYTE bProbe = 0;
            DWORD cbNeeded = 0;  // preset: Wine leaves it unwritten for a job it does not know
            SetLastError(ERROR_SUCCESS);
            GetJobW(hPrinter.Get(), jobIds[i], 1, &bProbe, sizeof(bProbe), &cbNeeded);
            if (!cbNeeded || GetLastError() == ERROR_INVALID_PARAMETER) vanished.push_back(jobIds[i]);
        }
    }
    CCriticalLockScope lock(m_lock);
    for (DWORD dwJobId : vanished) {
        trace.Print(L"job %u has left the spooler\n", dwJobId);
        m_JobArray.Remove(dwJobId);
    }
    const BOOL bRemaining = m_JobArray.GetCount() ? TRUE : FALSE;
    if (!bLastLook) m_bJobsRemaining = bRemaining;
    if (!bRemaining) trace.Print(L"size of m_JobArray = 0\n");
    return bRemaining;
}

void CProgressMeter::DeleteOldestJob() {
    CTraceLog trace(L"CProgressMeter::DeleteOldestJob");
    CCriticalLockScope lock(m_lock);
    trace.Print(L"Delete Oldest Job\n");
    m_JobArray.RemoveAt(0);
}

void CProgressMeter::ProgressMeterProc(DWORD dwJobId) {
    CTraceLog trace(L"CProgressMeter::ProgressMeterProc");
    ZVMA_StartProgress(m_pCtx, m_hProgMeterIF, static_cast<LONG>(m_dwJobId));
    ReceiveJobInfo(dwJobId);
    while (ZVMA_TestJob(m_pCtx, m_hProgMeterIF, static_cast<LONG>(m_dwJobId)) && !IsStopped()) {
        SetJobHostInfo();
        if (!CheckWaitReason(dwJobId)) {
            Pause(m_Pauses.dwRetryMs);
            continue;
        }
        if (!ReceiveJobStatus()) {
            trace.Print(L"error ReceiveJobStatus\n");
            Pause(m_Pauses.dwRetryMs);
            continue;
        }
        NotifyReceiveStatus(dwJobId);
        Pause(SendJobCommand(dwJobId) ? m_Pauses.dwRoundMs : m_Pauses.dwRetryMs);
    }
    ZVMA_EndProgress(m_pCtx, m_hProgMeterIF, static_cast<LONG>(m_dwJobId));
    CCriticalLockScope lock(m_lock);
    m_bStatusReceived = FALSE;
}
