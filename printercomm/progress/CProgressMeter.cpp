#include "CProgressMeter.h"
#include "CDatReader.h"
#include "DriverPaths.h"
#include "CRegistryKey.h"
#include "CTraceLog.h"
#include "PrinterDriverInfo.h"

namespace {

// A worker that has not ended this long after its stop sits in a remote call that the service
// does not answer: the call is cancelled then, and again at each repeat until the worker has
// ended (a call that the worker begins while a cancel runs misses that cancel).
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

CProgressMeter::CProgressMeter(ProgressPauses pauses) : m_strLibrary(PROGRESS_DEFAULT_LIBRARY), m_Pauses(pauses) {
    m_bLockReady = m_lock.Initialize();
}

CProgressMeter::~CProgressMeter() { Destroy(); }

int CProgressMeter::Initialize(LPCWSTR lpszPrinter, LPCWSTR lpszPort) {
    CTraceLog trace(L"CProgressMeter::Initialize");
    if (!m_bLockReady || !m_Worker.IsReady()) return -1;
    if (m_strPrinter.GetLength() || m_strPort.GetLength()) return 0;
    m_strPrinter = lpszPrinter;
    m_strPort = lpszPort;
    ChooseProgressLibrary();
    const BOOL bEnableProgress = ReadEnableProgress();
    CCriticalLockScope lock(m_lock);
    m_bEnableProgress = bEnableProgress;
    return 1;
}

void CProgressMeter::ChooseProgressLibrary() {
    CTraceLog trace(L"CProgressMeter::ChooseProgressLibrary");
    // The driver definitions of the printer's own driver: the meter may serve a printer other
    // than the one the module's printer information holds (the print-to-file wait).
    CDatReader datReader;
    CWStr strKey;
    const CWStr strDriver = CDatReader::GetDriverNameOfPrinter(m_strPrinter);
    if (!strDriver.IsEmpty()) strKey = GetDriverDefinitionKey(strDriver);
    CWStr strLibrary = datReader.GetPrivateRegString(m_strPrinter, strKey, L"ProgressDllName");
    LONG lLevel = 2;
    if (strLibrary.IsEmpty()) strLibrary = GetVifPath();
    if (strLibrary.IsEmpty()) {
        strLibrary = PROGRESS_DEFAULT_LIBRARY;
        lLevel = 1;
    }
    const CWStr strService = datReader.GetPrivateRegString(m_strPrinter, strKey, L"KLVSRV_INTERNALNAME");
    trace.Print(L"progress library %s, level %d, service %s\n", static_cast<LPCWSTR>(strLibrary), lLevel,
                static_cast<LPCWSTR>(strService));
    CCriticalLockScope lock(m_lock);
    m_strLibrary = strLibrary;
    m_lLevel = lLevel;
    m_strService = strService;
}

CWStr CProgressMeter::GetVifPath() {
    CTraceLog trace(L"CProgressMeter::GetVifPath");
    CPrinterDriverInfo driver;
    if (!driver.LoadByPrinter(m_strPrinter, 2)) return CWStr();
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
        CCriticalLockScope lock(m_lock);
        if (m_JobArray.Find(dwJobId)) return FALSE;
        m_JobArray.Append(dwJobId, dwParam);
        // A worker that looks at the list again will see the job.
        if (m_bJobsRemaining) return TRUE;
        m_bJobsRemaining = TRUE;
    }
    // No worker looks again: one still there has taken its last look and is ending by itself.
    StopWorker();
    m_CallCancel.Reset();
    m_dwStartJobId = dwJobId;
    if (m_Worker.Start(ThreadEntry, this)) return TRUE;
    trace.Print(L"error starting the worker\n");
    CCriticalLockScope lock(m_lock);
    m_bJobsRemaining = FALSE;
    return TRUE;
}

int CProgressMeter::Destroy() {
    StopWorker();
    return 1;
}

void CProgressMeter::StopWorker() { m_Worker.StopInterrupting(CancelRemoteCall, this, kStopGraceMs, kCancelRepeatMs); }

void CProgressMeter::CancelRemoteCall(HANDLE hThread, void* pContext) {
    CTraceLog trace(L"CProgressMeter::CancelRemoteCall");
    trace.Print(L"the stopped worker still runs: its remote call is cancelled\n");
    static_cast<CProgressMeter*>(pContext)->m_CallCancel.Cancel(hThread);
}

CWStr CProgressMeter::GetProgressLibrary() {
    CCriticalLockScope lock(m_lock);
    return m_strLibrary;
}

LONG CProgressMeter::GetInterfaceLevel() {
    CCriticalLockScope lock(m_lock);
    return m_lLevel;
}

CWStr CProgressMeter::GetServiceName() {
    CCriticalLockScope lock(m_lock);
    return m_strService;
}

DWORD CProgressMeter::GetJobCount() {
    CCriticalLockScope lock(m_lock);
    return m_JobArray.GetCount();
}

DWORD CProgressMeter::GetJobId(DWORD dwPosition) {
    CCriticalLockScope lock(m_lock);
    const CJobArray::Node* pNode = m_JobArray.GetAt(dwPosition);
    return pNode ? pNode->dwJobId : 0;
}

void CProgressMeter::RemoveJobAt(DWORD dwPosition) {
    CCriticalLockScope lock(m_lock);
    m_JobArray.RemoveAt(dwPosition);
}

void CProgressMeter::CancelJob(DWORD dwJobId, DWORD dwReason) {
    CCriticalLockScope lock(m_lock);
    m_dwPendingTarget = dwJobId;
    m_dwPendingCommand = ZVM_COMMAND_DELETE;
    m_dwPendingReason = dwReason;
}

void CProgressMeter::SetJobCommand(DWORD dwJobId, DWORD dwCommand) {
    CCriticalLockScope lock(m_lock);
    m_dwPendingTarget = dwJobId;
    m_dwPendingCommand = dwCommand;
}

BOOL CProgressMeter::GetWaitReason(DWORD* pdwReason) {
    CCriticalLockScope lock(m_lock);
    if (!m_dwWaitReason) return FALSE;
    if (pdwReason) *pdwReason = PickWaitReason(m_dwWaitReason);
    return TRUE;
}

void CProgressMeter::ClearWaitReason(DWORD dwReason) {
    CCriticalLockScope lock(m_lock);
    m_dwWaitReason &= ~dwReason;
}

void CProgressMeter::SetNoticeWindow(int iKind, INT_PTR value) {
    CCriticalLockScope lock(m_lock);
    if (iKind == PROGRESS_NOTICE_WINDOW) {
        if (m_hNoticeWnd != reinterpret_cast<HWND>(value)) m_dwStatusNotices = m_dwWaitNotices = 0;
        m_hNoticeWnd = reinterpret_cast<HWND>(value);
    } else if (iKind == PROGRESS_NOTICE_AUTOCLEAR)
        m_autoClearMask = value;
}

int CProgressMeter::GetNoticeWindow(int /*iKind*/, HWND* phWnd) {
    CCriticalLockScope lock(m_lock);
    if (phWnd) *phWnd = m_hNoticeWnd;
    return 1;
}

BOOL CProgressMeter::TakeNotice(HWND hWnd, UINT uMsg) {
    CCriticalLockScope lock(m_lock);
    DWORD* pdwCount = uMsg == WM_PROGRESSIF_WAIT     ? &m_dwWaitNotices
                      : uMsg == WM_PROGRESSIF_STATUS ? &m_dwStatusNotices
                                                     : nullptr;
    if (!hWnd || hWnd != m_hNoticeWnd || !pdwCount || *pdwCount == 0) return FALSE;
    --*pdwCount;
    return TRUE;
}

void CProgressMeter::PostNotice(UINT uMsg, DWORD dwJobId) { PostNoticeTo(NoticeWindow(), uMsg, dwJobId); }

void CProgressMeter::PostNoticeTo(HWND hWnd, UINT uMsg, DWORD dwJobId) {
    {
        CCriticalLockScope lock(m_lock);
        if (!IsWindow(hWnd)) return;
        if (hWnd == m_hNoticeWnd) ++(uMsg == WM_PROGRESSIF_WAIT ? m_dwWaitNotices : m_dwStatusNotices);
    }
    PostMessageW(hWnd, uMsg, 0, dwJobId);
}

void CProgressMeter::HandOnWait(HWND hWnd) { PostNoticeTo(hWnd, WM_PROGRESSIF_WAIT, GetRecordJobId()); }

BOOL CProgressMeter::GetJobStatus(ProgressData* pData) {
    CCriticalLockScope lock(m_lock);
    if (!m_bStatusReceived || !pData) return FALSE;
    *pData = m_progress;
    return TRUE;
}

DWORD CProgressMeter::GetRecordJobId() {
    CCriticalLockScope lock(m_lock);
    return m_progress.dwJobId;
}

HWND CProgressMeter::NoticeWindow() {
    CCriticalLockScope lock(m_lock);
    return m_hNoticeWnd;
}

BOOL CProgressMeter::IsStopped() const { return !m_Worker.IsRunning(); }

void CProgressMeter::Pause(DWORD dwMilliseconds) const { m_Worker.Pause(dwMilliseconds); }

BOOL CProgressMeter::GetInfo(DWORD dwType, void* pBuffer, DWORD dwSize) {
    DWORD dwReturned = 0;
    return ZVMA_GetJobInfo(m_pCtx, m_hProgMeterIF, static_cast<LONG>(m_dwJobId), dwType, pBuffer, dwSize, &dwReturned)
               ? TRUE
               : FALSE;
}

BOOL CProgressMeter::SetInfo(DWORD dwType, DWORD dwValue) {
    return ZVMA_SetJobInfo(m_pCtx, m_hProgMeterIF, static_cast<LONG>(m_dwJobId), dwType, &dwValue) ? TRUE : FALSE;
}
