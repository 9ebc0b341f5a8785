#include "CProgressMeter.h"
#include "CProgressWorker.h"
#include "CDatReader.h"
#include "DriverPaths.h"
#include "CRegistryKey.h"
#include "CTraceLog.h"
#include "PrinterDriverInfo.h"

#include <algorithm>

namespace {

// A worker that has not ended this long after its stop sits in a remote call that the service
// does not answer: the call is cancelled then, and again at each repeat until the worker has
// ended or the stop's bound has passed (a call that the worker begins while a cancel runs
// misses that cancel).
constexpr DWORD kStopGraceMs = 500;
constexpr DWORD kCancelRepeatMs = 100;

// The first open wait flag in the order the window deals with them.
DWORD PickWaitReason(DWORD dwFlags) {
    static const DWORD kOrder[] = {0x1,  0x4000, 0x8000, 0x40,  0x80, 0x100, 0x20,  0x20000,
                                   0x10, 0x200,  0x8,    0x400, 0x2,  0x4,   0x2000};
    for (DWORD dwBit : kOrder)
        if (dwFlags & dwBit) return dwBit;
    return dwFlags & (~dwFlags + 1);
}

}  // namespace

CProgressMeter::CProgressMeter(ProgressPauses pauses) : m_pState(std::make_shared<ProgressMeterState>(pauses)) {}

CProgressMeter::~CProgressMeter() { Destroy(); }

int CProgressMeter::Initialize(LPCWSTR lpszPrinter, LPCWSTR lpszPort) {
    CTraceLog trace(L"CProgressMeter::Initialize");
    if (!m_pState->bLockReady || !m_Worker.IsReady()) return -1;
    if (m_pState->strPrinter.GetLength() || m_pState->strPort.GetLength()) return 0;
    m_pState->strPrinter = lpszPrinter;
    m_pState->strPort = lpszPort;
    ChooseProgressLibrary();
    const BOOL bEnableProgress = ReadEnableProgress();
    CCriticalLockScope lock(m_pState->lock);
    m_pState->bEnableProgress = bEnableProgress;
    return 1;
}

void CProgressMeter::ChooseProgressLibrary() {
    CTraceLog trace(L"CProgressMeter::ChooseProgressLibrary");
    // The driver definitions of the printer's own driver: the meter may serve a printer other
    // than the one the module's printer information holds (the print-to-file wait).
    CDatReader datReader;
    CWStr strKey;
    const CWStr strDriver = CDatReader::GetDriverNameOfPrinter(m_pState->strPrinter);
    if (!strDriver.IsEmpty()) strKey = GetDriverDefinitionKey(strDriver);
    CWStr strLibrary = datReader.GetPrivateRegString(m_pState->strPrinter, strKey, L"ProgressDllName");
    LONG lLevel = 2;
    if (strLibrary.IsEmpty()) strLibrary = GetVifPath();
    if (strLibrary.IsEmpty()) {
        strLibrary = PROGRESS_DEFAULT_LIBRARY;
        lLevel = 1;
    }
    const CWStr strService = datReader.GetPrivateRegString(m_pState->strPrinter, strKey, L"KLVSRV_INTERNALNAME");
    trace.Print(L"progress library %s, level %d, service %s\n", static_cast<LPCWSTR>(strLibrary), lLevel,
                static_cast<LPCWSTR>(strService));
    CCriticalLockScope lock(m_pState->lock);
    m_pState->strLibrary = strLibrary;
    m_pState->lLevel = lLevel;
    m_pState->strService = strService;
}

CWStr CProgressMeter::GetVifPath() {
    CTraceLog trace(L"CProgressMeter::GetVifPath");
    CPrinterDriverInfo driver;
    if (!driver.LoadByPrinter(m_pState->strPrinter, 2)) return CWStr();
    const CWStr strDataFile = driver.DataFile();
    if (strDataFile.IsEmpty()) return CWStr();
    WCHAR szName[MAX_PATH] = L"";
    GetPrivateProfileStringW(L"User Mode Printer Driver Information", L"ProgressMeterI", L"", szName, ARRAYSIZE(szName),
                             strDataFile);
    trace.Print(L"%s : ProgressMeterI = %s\n", static_cast<LPCWSTR>(strDataFile), szName);
    return CWStr(szName);
}

BOOL CProgressMeter::ReadEnableProgress() {
    CRegistryKey key(HKEY_LOCAL_MACHINE, L"Software\\Zorva\\KLV3\\Debug", FALSE, KEY_QUERY_VALUE);
    return key.GetDWORD(L"EnableProgress").value_or(0) != 0 ? TRUE : FALSE;
}

BOOL CProgressMeter::AddPMJob(DWORD dwJobId, DWORD dwParam) {
    CTraceLog trace(L"CProgressMeter::AddPMJob");
    {
        CCriticalLockScope lock(m_pState->lock);
        if (m_pState->jobs.Find(dwJobId)) return FALSE;
        m_pState->jobs.Append(dwJobId, dwParam);
        // A worker that looks at the list again will see the job.
        if (m_pState->bJobsRemaining) return TRUE;
        m_pState->bJobsRemaining = TRUE;
    }
    // No worker looks again: one still there has taken its last look and is ending by itself,
    // or is being stopped. A start never runs before that worker has ended or been let go.
    for (;;) {
        StopWorker();
        auto pWorker = std::make_shared<CProgressWorker>(m_pState, dwJobId);
        {
            CCriticalLockScope lock(m_pState->lock);
            // The meter was stopped after the job was listed: the job waits for a later add.
            if (!m_pState->bJobsRemaining) return TRUE;
            m_pWorker = pWorker;
        }
        if (m_Worker.StartOwning(CProgressWorker::Main, pWorker)) return TRUE;
        // Another add started a worker meanwhile, which may have looked before this job was
        // listed: that one is stopped in turn and this add starts again.
        if (!m_Worker.HasThread()) break;
    }
    trace.Print(L"error starting the worker\n");
    CCriticalLockScope lock(m_pState->lock);
    m_pState->bJobsRemaining = FALSE;
    return TRUE;
}

int CProgressMeter::Destroy() {
    {
        // Under the lock that the worker's looks take: no look of the stopped worker sets the
        // flag again, so a job added from now on starts a worker of its own.
        CCriticalLockScope lock(m_pState->lock);
        m_pState->bJobsRemaining = FALSE;
        m_Worker.Stop(FALSE);
    }
    StopWorker();
    return 1;
}

void CProgressMeter::StopWorker() {
    std::shared_ptr<CProgressWorker> pWorker;
    {
        CCriticalLockScope lock(m_pState->lock);
        pWorker = m_pWorker;
    }
    // The worker's calls are cancelled before the bound, so that a worker let go calls out no more.
    const DWORD dwBoundMs = m_pState->pauses.dwStopBoundMs;
    if (m_Worker.StopInterrupting(CancelRemoteCall, pWorker.get(), std::min(kStopGraceMs, dwBoundMs / 2),
                                  kCancelRepeatMs, dwBoundMs))
        return;
    CTraceLog trace(L"CProgressMeter::StopWorker");
    trace.Print(L"the stopped worker still runs after the bound: it ends by itself\n");
}

void CProgressMeter::CancelRemoteCall(HANDLE hThread, void* pContext) {
    if (!pContext) return;
    CTraceLog trace(L"CProgressMeter::CancelRemoteCall");
    trace.Print(L"the stopped worker still runs: its remote call is cancelled\n");
    static_cast<CProgressWorker*>(pContext)->CancelCall(hThread);
}

CWStr CProgressMeter::GetProgressLibrary() {
    CCriticalLockScope lock(m_pState->lock);
    return m_pState->strLibrary;
}

LONG CProgressMeter::GetInterfaceLevel() {
    CCriticalLockScope lock(m_pState->lock);
    return m_pState->lLevel;
}

CWStr CProgressMeter::GetServiceName() {
    CCriticalLockScope lock(m_pState->lock);
    return m_pState->strService;
}

DWORD CProgressMeter::GetJobCount() {
    CCriticalLockScope lock(m_pState->lock);
    return m_pState->jobs.GetCount();
}

DWORD CProgressMeter::GetJobId(DWORD dwPosition) {
    CCriticalLockScope lock(m_pState->lock);
    const CJobArray::Node* pNode = m_pState->jobs.GetAt(dwPosition);
    return pNode ? pNode->dwJobId : 0;
}

void CProgressMeter::RemoveJobAt(DWORD dwPosition) {
    CCriticalLockScope lock(m_pState->lock);
    m_pState->jobs.RemoveAt(dwPosition);
}

void CProgressMeter::CancelJob(DWORD dwJobId, DWORD dwReason) {
    CCriticalLockScope lock(m_pState->lock);
    m_pState->dwPendingTarget = dwJobId;
    m_pState->dwPendingCommand = ZVM_COMMAND_DELETE;
    m_pState->dwPendingReason = dwReason;
}

void CProgressMeter::SetJobCommand(DWORD dwJobId, DWORD dwCommand) {
    CCriticalLockScope lock(m_pState->lock);
    m_pState->dwPendingTarget = dwJobId;
    m_pState->dwPendingCommand = dwCommand;
}

BOOL CProgressMeter::GetWaitReason(DWORD* pdwReason) {
    CCriticalLockScope lock(m_pState->lock);
    if (!m_pState->dwWaitReason) return FALSE;
    if (pdwReason) *pdwReason = PickWaitReason(m_pState->dwWaitReason);
    return TRUE;
}

void CProgressMeter::ClearWaitReason(DWORD dwReason) {
    CCriticalLockScope lock(m_pState->lock);
    m_pState->dwWaitReason &= ~dwReason;
}

void CProgressMeter::SetNoticeWindow(int iKind, INT_PTR value) {
    CCriticalLockScope lock(m_pState->lock);
    if (iKind == PROGRESS_NOTICE_WINDOW) {
        if (m_pState->hNoticeWnd != reinterpret_cast<HWND>(value))
            m_pState->dwStatusNotices = m_pState->dwWaitNotices = 0;
        m_pState->hNoticeWnd = reinterpret_cast<HWND>(value);
    } else if (iKind == PROGRESS_NOTICE_AUTOCLEAR)
        m_pState->autoClearMask = value;
}

int CProgressMeter::GetNoticeWindow(int /*iKind*/, HWND* phWnd) {
    CCriticalLockScope lock(m_pState->lock);
    if (phWnd) *phWnd = m_pState->hNoticeWnd;
    return 1;
}

BOOL CProgressMeter::TakeNotice(HWND hWnd, UINT uMsg) {
    CCriticalLockScope lock(m_pState->lock);
    DWORD* pdwCount = uMsg == WM_PROGRESSIF_WAIT     ? &m_pState->dwWaitNotices
                      : uMsg == WM_PROGRESSIF_STATUS ? &m_pState->dwStatusNotices
                                                     : nullptr;
    if (!hWnd || hWnd != m_pState->hNoticeWnd || !pdwCount || *pdwCount == 0) return FALSE;
    --*pdwCount;
    return TRUE;
}

void CProgressMeter::HandOnWait(HWND hWnd) { m_pState->PostNoticeTo(hWnd, WM_PROGRESSIF_WAIT, GetRecordJobId()); }

BOOL CProgressMeter::GetJobStatus(ProgressData* pData) {
    CCriticalLockScope lock(m_pState->lock);
    if (!m_pState->bStatusReceived || !pData) return FALSE;
    *pData = m_pState->progress;
    return TRUE;
}

DWORD CProgressMeter::GetRecordJobId() {
    CCriticalLockScope lock(m_pState->lock);
    return m_pState->progress.dwJobId;
}
