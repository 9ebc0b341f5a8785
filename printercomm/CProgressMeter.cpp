/*
 * Follows a printer's jobs on a worker thread and keeps their progress for a window to read.
 * AddPMJob lists a job and starts the worker when the list was idle; the worker loads the progress
 * library, opens a handle for a listed job, and polls status and wait flags until the job ends.
 * Window and worker meet in members guarded by m_lock: the job list, the progress record, the open
 * wait flags and one pending command. The window learns of changes by messages, then fetches the
 * data through the getters. Initialize has to come before the first job, since it sets the printer
 * and the library.
 */
#include "CProgressMeter.h"
#include "CDatReader.h"
#include "DriverPaths.h"
#include "CPrinterHandle.h"
#include "CRegistryKey.h"
#include "CTraceLog.h"
#include "PrinterDriverInfo.h"
#include <vector>
#include <winspool.h>

namespace {

constexpr DWORD kWaitFlagNotify = 0x2000;
constexpr DWORD kWaitFlagHandBack = 0x80000000;
// The same bit value as kJobStatusNoPause, but in another word: this one is tested in the wait
// flags, that one in the job status.
constexpr DWORD kWaitFlagInkSet = 0x08;
constexpr DWORD kJobStatusPaused = 0x10;
constexpr DWORD kJobStatusNoPause = 0x08;

// Copies at most 63 characters and the NUL of a text read into a 65-character buffer.
// TRUE when the whole text fitted.
BOOL CopyFieldText(WCHAR (&szField)[kProgressTextChars], const WCHAR (&szRead)[kProgressTextChars + 1])
{
    // The bounded count copes with a text that fills all 65 characters without a NUL. 63
    // characters are copied whole; 64 are cut to 63 and give FALSE.
    const size_t cch = wcsnlen(szRead, kProgressTextChars + 1);
    const size_t cchCopy = cch < kProgressTextChars ? cch : kProgressTextChars - 1;
    wmemcpy(szField, szRead, cchCopy);
    szField[cchCopy] = L'\0';
    return cch < kProgressTextChars ? TRUE : FALSE;
}

// The first open wait flag in the order the window deals with them.
DWORD PickWaitReason(DWORD dwFlags)
{
    // The order is not numeric: with 0x88 open, 0x80 is picked before 0x8.
    static const DWORD kOrder[] = {0x1, 0x4000, 0x8000, 0x40, 0x80, 0x100, 0x20, 0x20000, 0x10,
                                   0x200, 0x8, 0x400, 0x2, 0x4, 0x2000};
    for (DWORD dwBit : kOrder)
        if (dwFlags & dwBit)
            return dwBit;
    // For bits outside the table this isolates the lowest one set: 0x1800 gives 0x800.
    return dwFlags & (~dwFlags + 1);
}

}  // namespace

CProgressMeter::CProgressMeter(ProgressPauses pauses) : m_strLibrary(PROGRESS_DEFAULT_LIBRARY), m_Pauses(pauses)
{
    m_bLockReady = m_lock.Initialize();
}

CProgressMeter::~CProgressMeter()
{
    // The worker runs with a pointer to this object, so it has to be stopped before the members
    // go.
    Destroy();
}

// Gives -1 when the lock or the worker could not be set up, 0 when a printer or port is already
// set, and 1 on success. The worker later reads both names without the lock, so they must not
// change while it runs.
int CProgressMeter::Initialize(LPCWSTR lpszPrinter, LPCWSTR lpszPort)
{
    CTraceLog trace(L"CProgressMeter::Initialize");
    if (!m_bLockReady || !m_Worker.IsReady())
        return -1;
    if (m_strPrinter.GetLength() || m_strPort.GetLength())
        return 0;
    m_strPrinter = lpszPrinter;
    m_strPort = lpszPort;
    ChooseProgressLibrary();
    const BOOL bEnableProgress = ReadEnableProgress();
    CCriticalLockScope lock(m_lock);
    m_bEnableProgress = bEnableProgress;
    return 1;
}

// Picks the library in three steps: the driver definition ProgressDllName, then the name in the
// driver's data file, then the default. The first two give level 2, the default level 1, and
// LoadInterface uses that level to decide whether a fallback is left.
void CProgressMeter::ChooseProgressLibrary()
{
    CTraceLog trace(L"CProgressMeter::ChooseProgressLibrary");
    // The driver definitions of the printer's own driver: the meter may serve a printer other
    // than the one the module's printer information holds (the print-to-file wait).
    CDatReader datReader;
    CWStr strKey;
    const CWStr strDriver = CDatReader::GetDriverNameOfPrinter(m_strPrinter);
    if (!strDriver.IsEmpty())
        strKey = GetDriverDefinitionKey(strDriver);
    CWStr strLibrary = datReader.GetPrivateRegString(m_strPrinter, strKey, L"ProgressDllName");
    LONG lLevel = 2;
    if (strLibrary.IsEmpty())
        strLibrary = GetVifPath();
    if (strLibrary.IsEmpty()) {
        strLibrary = PROGRESS_DEFAULT_LIBRARY;
        lLevel = 1;
    }
    const CWStr strService = datReader.GetPrivateRegString(m_strPrinter, strKey, L"KLVSRV_INTERNALNAME");
    trace.Print(L"progress library %s, level %d, service %s\n", static_cast<LPCWSTR>(strLibrary), lLevel,
                static_cast<LPCWSTR>(strService));
    // The lookups above run without the lock. Library, level and service are then stored together,
    // so that LoadInterface cannot pick up a mixed set.
    CCriticalLockScope lock(m_lock);
    m_strLibrary = strLibrary;
    m_lLevel = lLevel;
    m_strService = strService;
}

// Returns an empty text when the driver information, its data file or the entry is missing, which
// sends the caller on to the default library.
CWStr CProgressMeter::GetVifPath()
{
    CTraceLog trace(L"CProgressMeter::GetVifPath");
    CPrinterDriverInfo driver;
    if (!driver.LoadByPrinter(m_strPrinter, 2))
        return CWStr();
    const CWStr strDataFile = driver.DataFile();
    if (strDataFile.IsEmpty())
        return CWStr();
    WCHAR szName[MAX_PATH] = L"";
    GetPrivateProfileStringW(L"User Mode Printer Driver Information", L"ProgressMeterI", L"", szName,
                             ARRAYSIZE(szName), strDataFile);
    trace.Print(L"%s : ProgressMeterI = %s\n", static_cast<LPCWSTR>(strDataFile), szName);
    return CWStr(szName);
}

BOOL CProgressMeter::ReadEnableProgress()
{
    CRegistryKey key(HKEY_LOCAL_MACHINE, L"Software\\Zorva\\KLV3\\Debug", FALSE, KEY_QUERY_VALUE);
    return key.GetDWORD(L"EnableProgress").value_or(0) != 0 ? TRUE : FALSE;
}

// FALSE means that the job is already listed. TRUE means that it was added; a worker that fails to
// start is noted in the trace alone.
BOOL CProgressMeter::AddPMJob(DWORD dwJobId, DWORD dwParam)
{
    CTraceLog trace(L"CProgressMeter::AddPMJob");
    DWORD dwCountBefore = 0;
    BOOL bJobsRemaining = FALSE;
    {
        CCriticalLockScope lock(m_lock);
        if (m_JobArray.Find(dwJobId))
            return FALSE;
        // Count and flag are taken under the same lock as the append, so they describe the list
        // just before this job came in.
        dwCountBefore = m_JobArray.GetCount();
        bJobsRemaining = m_bJobsRemaining;
        m_JobArray.Append(dwJobId, dwParam);
    }
    // A worker is still at work if the list held jobs or if its last check found some. In the
    // second case the list may just have become empty, but the worker counts it again in
    // IsJobRemaining before it ends and so meets the new job.
    if (bJobsRemaining || dwCountBefore)
        return TRUE;
    // The list was empty: a worker still there has found no job and is ending by itself.
    m_Worker.Stop(TRUE);
    // Set before Start, because LoadInterface reads it on the worker without the lock.
    m_dwStartJobId = dwJobId;
    if (!m_Worker.Start(ThreadEntry, this))
        trace.Print(L"error starting the worker\n");
    return TRUE;
}

int CProgressMeter::Destroy()
{
    m_Worker.Stop(TRUE);
    return 1;
}

CWStr CProgressMeter::GetProgressLibrary()
{
    CCriticalLockScope lock(m_lock);
    return m_strLibrary;
}

LONG CProgressMeter::GetInterfaceLevel()
{
    CCriticalLockScope lock(m_lock);
    return m_lLevel;
}

CWStr CProgressMeter::GetServiceName()
{
    CCriticalLockScope lock(m_lock);
    return m_strService;
}

DWORD CProgressMeter::GetJobCount()
{
    CCriticalLockScope lock(m_lock);
    return m_JobArray.GetCount();
}

// A position without a job gives 0. Positions shift when the worker removes a job, so one taken
// from an earlier GetJobCount may no longer fit.
DWORD CProgressMeter::GetJobId(DWORD dwPosition)
{
    CCriticalLockScope lock(m_lock);
    const CJobArray::Node* pNode = m_JobArray.GetAt(dwPosition);
    return pNode ? pNode->dwJobId : 0;
}

void CProgressMeter::RemoveJobAt(DWORD dwPosition)
{
    CCriticalLockScope lock(m_lock);
    m_JobArray.RemoveAt(dwPosition);
}

// Just records the request; the worker sends it in SendJobCommand. There is a single slot, so a
// later request replaces one not yet picked up. A job id of 0 means whichever job is being
// followed at that time.
void CProgressMeter::CancelJob(DWORD dwJobId, DWORD dwReason)
{
    CCriticalLockScope lock(m_lock);
    m_dwPendingTarget = dwJobId;
    m_dwPendingCommand = ZVM_COMMAND_DELETE;
    m_dwPendingReason = dwReason;
}

void CProgressMeter::SetJobCommand(DWORD dwJobId, DWORD dwCommand)
{
    CCriticalLockScope lock(m_lock);
    m_dwPendingTarget = dwJobId;
    m_dwPendingCommand = dwCommand;
}

// Reports one open flag at a time. The window deals with it, calls ClearWaitReason, and the next
// call then gives the next flag in order.
BOOL CProgressMeter::GetWaitReason(DWORD* pdwReason)
{
    CCriticalLockScope lock(m_lock);
    if (!m_dwWaitReason)
        return FALSE;
    if (pdwReason)
        *pdwReason = PickWaitReason(m_dwWaitReason);
    return TRUE;
}

void CProgressMeter::ClearWaitReason(DWORD dwReason)
{
    CCriticalLockScope lock(m_lock);
    // The worker waiting in CheckWaitReason compares this member with its own copy, so clearing a
    // bit here is what tells it that the reason was dealt with.
    m_dwWaitReason &= ~dwReason;
}

void CProgressMeter::SetNoticeWindow(int iKind, INT_PTR value)
{
    CCriticalLockScope lock(m_lock);
    if (iKind == PROGRESS_NOTICE_WINDOW)
        m_hNoticeWnd = reinterpret_cast<HWND>(value);
    else if (iKind == PROGRESS_NOTICE_AUTOCLEAR)
        m_autoClearMask = value;
}

int CProgressMeter::GetNoticeWindow(int /*iKind*/, HWND* phWnd)
{
    CCriticalLockScope lock(m_lock);
    if (phWnd)
        *phWnd = m_hNoticeWnd;
    return 1;
}

// Succeeds from the first full status of a job until ProgressMeterProc ends. On FALSE the caller's
// record is left as it was.
BOOL CProgressMeter::GetJobStatus(ProgressData* pData)
{
    CCriticalLockScope lock(m_lock);
    if (!m_bStatusReceived || !pData)
        return FALSE;
    *pData = m_progress;
    return TRUE;
}

HWND CProgressMeter::NoticeWindow()
{
    CCriticalLockScope lock(m_lock);
    return m_hNoticeWnd;
}

BOOL CProgressMeter::IsStopped() const
{
    return !m_Worker.IsRunning();
}

void CProgressMeter::Pause(DWORD dwMilliseconds) const
{
    m_Worker.Pause(dwMilliseconds);
}

// Works on the context, handle and job number that the worker sets without the lock, so it belongs
// on the worker thread. The returned size is dropped, which is why callers clear their buffers
// first.
BOOL CProgressMeter::GetInfo(DWORD dwType, void* pBuffer, DWORD dwSize)
{
    DWORD dwReturned = 0;
    return ZVMA_GetJobInfo(m_pCtx, m_hProgMeterIF, static_cast<LONG>(m_dwJobId), dwType, pBuffer, dwSize, &dwReturned) ? TRUE : FALSE;
}

BOOL CProgressMeter::SetInfo(DWORD dwType, DWORD dwValue)
{
    return ZVMA_SetJobInfo(m_pCtx, m_hProgMeterIF, static_cast<LONG>(m_dwJobId), dwType, &dwValue) ? TRUE : FALSE;
}

void CProgressMeter::ThreadEntry(void* pContext)
{
    static_cast<CProgressMeter*>(pContext)->ProgressMain();
}

// Tries the chosen library and, if that was a level 2 one, once more with the default. bNoMemory
// tells the caller whether the context could not be created, as opposed to a library that would
// not load.
ZvmaContext* CProgressMeter::LoadInterface(bool& bNoMemory)
{
    CTraceLog trace(L"CProgressMeter::LoadInterface");
    for (;;) {
        ZvmaContext* pCtx = ZVMA_CreateContext();
        bNoMemory = pCtx == nullptr;
        if (!pCtx)
            return nullptr;
        CWStr strLibrary;
        CWStr strService;
        LONG lLevel = 1;
        {
            // Copied so that the load runs without the lock and does not hold up the window's
            // getters.
            CCriticalLockScope lock(m_lock);
            strLibrary = m_strLibrary;
            strService = m_strService;
            lLevel = m_lLevel;
        }
        LPCWSTR lpszService = strService.IsEmpty() ? nullptr : static_cast<LPCWSTR>(strService);
        if (ZVMA_Load(pCtx, strLibrary, m_strPrinter, m_dwStartJobId, lpszService))
            return pCtx;
        ZVMA_ReleaseContext(pCtx);
        trace.Print(L"error ZVMA_Load %s\n", static_cast<LPCWSTR>(strLibrary));
        if (lLevel != 2)
            return nullptr;
        // The library that the driver names cannot be had: the default one stands in.
        CCriticalLockScope lock(m_lock);
        // The change stays for later workers too: name and level are replaced together, and level
        // 1 ends the loop if the default fails as well.
        m_strLibrary = PROGRESS_DEFAULT_LIBRARY;
        m_lLevel = 1;
    }
}

void CProgressMeter::ProgressMain()
{
    CTraceLog trace(L"CProgressMeter::ProgressMain");
    bool bNoMemory = false;
    m_pCtx = LoadInterface(bNoMemory);
    if (!m_pCtx) {
        // Only a job whose interface cannot be loaded is dropped; without memory for the
        // context the worker just ends and the jobs stay listed.
        if (!bNoMemory)
            DeleteOldestJob();
        return;
    }
    if (IsJobRemaining())
        FollowJobs(m_pCtx);
    // The library goes before the context, because its instance handle is read from the context.
    ZVMA_Free(m_pCtx, m_pCtx->hInstance);
    ZVMA_ReleaseContext(m_pCtx);
    m_pCtx = nullptr;
}

// Looks for a listed job that can be opened, in list order, and follows that handle until it ends.
// If none opens, it waits a round and tries again for as long as IsJobRemaining finds jobs.
void CProgressMeter::FollowJobs(ZvmaContext* pCtx)
{
    CTraceLog trace(L"CProgressMeter::FollowJobs");
    while (!IsStopped()) {
        std::vector<DWORD> jobIds;
        {
            CCriticalLockScope lock(m_lock);
            // A copy of the ids, so that the lock is not held during ZVMA_Open.
            jobIds = m_JobArray.GetJobIds();
        }
        m_hProgMeterIF = 0;
        for (DWORD dwJobId : jobIds) {
            m_hProgMeterIF = ZVMA_Open(pCtx, m_strPrinter, m_strPort, m_lLevel, dwJobId);
            if (m_hProgMeterIF)
                break;
        }
        if (m_hProgMeterIF)
            FollowOpenHandle(pCtx);
        else
            trace.Print(L"error ZVMA_Open\n");
        Pause(m_Pauses.dwRoundMs);
        if (!IsJobRemaining())
            break;
    }
}

void CProgressMeter::FollowOpenHandle(ZvmaContext* pCtx)
{
    CTraceLog trace(L"CProgressMeter::FollowOpenHandle");
    while (!IsStopped() && ZVMA_Test(pCtx, m_hProgMeterIF)) {
        // Two numbers are in play: m_dwJobId is the interface's own and goes into each ZVMA call,
        // while the local dwJobId is the Windows job id used in the list and in messages.
        m_dwJobId = static_cast<DWORD>(ZVMA_GetCurrentJob(pCtx, m_hProgMeterIF));
        DWORD dwJobId = 0;
        DWORD dwParam = 0;
        BOOL bListed = FALSE;
        if (GetInfo(ZVM_JOBINFO_WINJOBID, &dwJobId, sizeof(dwJobId))) {
            CCriticalLockScope lock(m_lock);
            if (const CJobArray::Node* pNode = m_JobArray.Find(dwJobId)) {
                bListed = TRUE;
                dwParam = pNode->dwParam;
                // Starts from an empty record so that no text or count of the job before shows up
                // under this one.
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
            // NoticeWindow has released the lock by the time the message is sent. SendMessageW
            // waits for the window, which may call getters that need the lock.
            if (HWND hWnd = NoticeWindow())
                SendMessageW(hWnd, WM_PROGRESSIF_NOTIFY, 0, 0);
        }
        if (CheckWaitReason(dwJobId))
            ProgressMeterProc(dwJobId);
        // A stop leaves the job in the list; removal below is for jobs that were followed to their
        // end.
        if (IsStopped())
            break;
        // Posted before the removal, as a last sign to the window that this job has changed.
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
        // A command still waiting when the handle ends is dropped, so that it cannot reach a job
        // opened later.
        m_dwPendingTarget = m_dwPendingCommand = m_dwPendingReason = 0;
    }
    ZVMA_Close(pCtx, m_hProgMeterIF);
    m_hProgMeterIF = 0;
}

// Asks the spooler about each listed job, removes those it does not know, and records whether any
// are left. AddPMJob relies on that record to decide if a new worker is needed.
BOOL CProgressMeter::IsJobRemaining()
{
    CTraceLog trace(L"CProgressMeter::IsJobRemaining");
    std::vector<DWORD> jobIds;
    BOOL bEnableProgress = FALSE;
    {
        CCriticalLockScope lock(m_lock);
        bEnableProgress = m_bEnableProgress;
        jobIds = m_JobArray.GetJobIds();
    }
    // Jobs that the spooler no longer knows are dropped, unless the debug switch keeps them.
    std::vector<DWORD> vanished;
    if (!bEnableProgress) {
        CPrinterHandle hPrinter(m_strPrinter);
        // If the printer cannot be opened, no job is asked about and none is dropped.
        for (DWORD i = 0; hPrinter.IsOpen() && i < jobIds.size(); ++i) {
            BYTE bProbe = 0;
            DWORD cbNeeded = 0;  // preset: Wine leaves it unwritten for a job it does not know
            SetLastError(ERROR_SUCCESS);
            // The one-byte buffer is too small on purpose: for a known job the call fails but
            // reports the size needed, while an unknown one gives ERROR_INVALID_PARAMETER.
            GetJobW(hPrinter.Get(), jobIds[i], 1, &bProbe, sizeof(bProbe), &cbNeeded);
            if (!cbNeeded || GetLastError() == ERROR_INVALID_PARAMETER)
                vanished.push_back(jobIds[i]);
        }
    }
    CCriticalLockScope lock(m_lock);
    for (DWORD dwJobId : vanished) {
        trace.Print(L"job %u has left the spooler\n", dwJobId);
        // Removed by id, not by position, since the list may have changed while the spooler was
        // asked. Jobs added meanwhile stay and are counted below.
        m_JobArray.Remove(dwJobId);
    }
    m_bJobsRemaining = m_JobArray.GetCount() ? TRUE : FALSE;
    if (!m_bJobsRemaining)
        trace.Print(L"size of m_JobArray = 0\n");
    return m_bJobsRemaining;
}

void CProgressMeter::DeleteOldestJob()
{
    CTraceLog trace(L"CProgressMeter::DeleteOldestJob");
    CCriticalLockScope lock(m_lock);
    trace.Print(L"Delete Oldest Job\n");
    // AddPMJob appends, so the oldest job stands at position 0.
    m_JobArray.RemoveAt(0);
}

// Polls one job until the interface no longer knows it or the worker is stopped. Each round
// settles the wait flags first, then reads the status, tells the window, and sends a pending
// command.
void CProgressMeter::ProgressMeterProc(DWORD dwJobId)
{
    CTraceLog trace(L"CProgressMeter::ProgressMeterProc");
    ZVMA_StartProgress(m_pCtx, m_hProgMeterIF, static_cast<LONG>(m_dwJobId));
    ReceiveJobInfo(dwJobId);
    while (ZVMA_TestJob(m_pCtx, m_hProgMeterIF, static_cast<LONG>(m_dwJobId)) && !IsStopped()) {
        SetJobHostInfo();
        // FALSE means that the job ended or the worker was stopped while waiting; the loop
        // condition then sorts out which.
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
    // From here GetJobStatus refuses, until the next job has delivered a full status.
    m_bStatusReceived = FALSE;
}

BOOL CProgressMeter::ReadDocument(WCHAR (&szDocument)[kProgressTextChars + 1])
{
    // 130 bytes: one character more than the field holds, so a name too long is seen.
    ZeroMemory(szDocument, sizeof(szDocument));
    return GetInfo(ZVM_JOBINFO_DOCUMENT, szDocument, sizeof(szDocument));
}

void CProgressMeter::ReadPaperTexts()
{
    // Writes straight into the shared record, so the caller must hold m_lock. A text that cannot
    // be read leaves its field as it was.
    GetJobInfoString(ZVM_JOBINFO_PAPERSOURCE, m_progress.szPaperSource);
    GetJobInfoString(ZVM_JOBINFO_MEDIATYPE, m_progress.szMediaType);
    GetJobInfoString(ZVM_JOBINFO_PAPERSIZE, m_progress.szPaperSize);
}

// Fills the fixed part of the record before polling starts. A failure is not final, as
// ReceiveJobStatus asks for the properties each round and for the document name while it is empty.
BOOL CProgressMeter::ReceiveJobInfo(DWORD dwJobId)
{
    CTraceLog trace(L"CProgressMeter::ReceiveJobInfo");
    WCHAR szDocument[kProgressTextChars + 1];
    const BOOL bDocument = ReadDocument(szDocument);
    WORD wIds[3] = {};
    const BOOL bProperty = GetInfo(ZVM_JOBINFO_PROPERTY, wIds, sizeof(wIds));

    CCriticalLockScope lock(m_lock);
    m_progress.dwJobId = dwJobId;
    BOOL bFits = FALSE;
    // A name that is too long stays here in its cut form, so the field is not empty and the name
    // is not read again.
    if (bDocument)
        bFits = CopyFieldText(m_progress.szDocument, szDocument);
    else
        m_progress.szDocument[0] = L'\0';
    m_progress.szPaperSource[0] = m_progress.szMediaType[0] = m_progress.szPaperSize[0] = L'\0';
    if (bProperty) {
        memcpy(m_progress.wPaperIds, wIds, sizeof(wIds));
        ReadPaperTexts();
    } else {
        ZeroMemory(m_progress.wPaperIds, sizeof(m_progress.wPaperIds));
    }
    const BOOL bResult = bDocument && bProperty && bFits;
    trace.Print(bResult ? L"success Doc and Property\n" : L"error Doc/Property\n");
    return bResult;
}

BOOL CProgressMeter::GetJobInfoString(DWORD dwType, WCHAR (&szField)[kProgressTextChars])
{
    WCHAR szText[kProgressTextChars + 1];
    ZeroMemory(szText, sizeof(szText));
    if (!GetInfo(dwType, szText, sizeof(szText)))
        return FALSE;
    CopyFieldText(szField, szText);
    return TRUE;
}

// Sheets, progress and job status are required; document, properties and time may be missing. All
// required values are read before the record is touched, so a failed round leaves the last good
// counts in place.
BOOL CProgressMeter::ReceiveJobStatus()
{
    CTraceLog trace(L"CProgressMeter::ReceiveJobStatus");
    BOOL bNeedDocument = FALSE;
    {
        CCriticalLockScope lock(m_lock);
        bNeedDocument = m_progress.szDocument[0] == L'\0';
    }
    WCHAR szDocument[kProgressTextChars + 1];
    // The buffer is filled only if the name is still needed, so it must not be used unless
    // bDocument is set.
    const BOOL bDocument = bNeedDocument && ReadDocument(szDocument);
    WORD wIds[3] = {};
    const BOOL bProperty = GetInfo(ZVM_JOBINFO_PROPERTY, wIds, sizeof(wIds));
    DWORD dwSheets[2] = {};
    const BOOL bSheets = GetInfo(ZVM_JOBINFO_SHEETS, dwSheets, sizeof(dwSheets));
    if (!bSheets)
        trace.Print(L"error ZVM_JOBINFO_SHEETS\n");
    DWORD dwProgress[2] = {};
    const BOOL bProgress = GetInfo(ZVM_JOBINFO_PROGRESS, dwProgress, sizeof(dwProgress));
    if (!bProgress)
        trace.Print(L"error ZVM_JOBINFO_PROGRESS\n");
    DWORD dwTime = 0;
    const BOOL bTime = GetInfo(ZVM_JOBINFO_TIME, &dwTime, sizeof(dwTime));
    if (!bTime)
        dwTime = 0;
    DWORD dwStatus = 0;
    const BOOL bStatus = GetInfo(ZVM_JOBINFO_JOBSTATUS, &dwStatus, sizeof(dwStatus));
    if (!bStatus)
        trace.Print(L"error ZVM_JOBINFO_JOBSTATUS\n");
    if (!bSheets || !bProgress || !bStatus)
        return FALSE;

    CCriticalLockScope lock(m_lock);
    if (bDocument && !CopyFieldText(m_progress.szDocument, szDocument))
        m_progress.szDocument[0] = L'\0';
    if (bProperty) {
        memcpy(m_progress.wPaperIds, wIds, sizeof(wIds));
        ReadPaperTexts();
    }
    m_progress.dwJobStatus = dwStatus;
    memcpy(m_progress.dwSheets, dwSheets, sizeof(dwSheets));
    memcpy(m_progress.dwProgress, dwProgress, sizeof(dwProgress));
    m_progress.bTimeValid = bTime;
    m_progress.dwTime = dwTime;
    m_bStatusReceived = TRUE;
    return TRUE;
}

void CProgressMeter::SetJobHostInfo()
{
    CCriticalLockScope lock(m_lock);
    BYTE abHostInfo[sizeof(m_progress.abHostInfo)] = {};
    DWORD dwReturned = 0;
    // Calls the interface directly instead of through GetInfo, because the result value itself is
    // kept in the record beside the data.
    const LONG lResult = ZVMA_GetJobInfo(m_pCtx, m_hProgMeterIF, static_cast<LONG>(m_dwJobId), ZVM_JOBINFO_HOSTINFO, abHostInfo,
                                         sizeof(abHostInfo), &dwReturned);
    memcpy(m_progress.abHostInfo, abHostInfo, sizeof(abHostInfo));
    m_progress.dwHostInfoResult = static_cast<DWORD>(lResult);
}

// Holds the worker until no wait flag is open and then gives TRUE; FALSE means that the job ended
// or the worker was stopped. Some flags are settled right here, and the rest are published for the
// window, whose clearing of them is passed back to the service.
BOOL CProgressMeter::CheckWaitReason(DWORD dwJobId)
{
    CTraceLog trace(L"CProgressMeter::CheckWaitReason");
    DWORD dwFlags = 0;
    if (!GetInfo(ZVM_JOBINFO_WAITFLAG, &dwFlags, sizeof(dwFlags)))
        dwFlags = 0;
    if (dwFlags & kWaitFlagHandBack) {
        dwFlags &= ~kWaitFlagHandBack;
        // This bit is returned at once and taken out of the flags, so the window never sees it.
        SetInfo(ZVM_JOBINFO_WAITFLAG, kWaitFlagHandBack);
    }
    DWORD dwAutoClear = 0;
    {
        CCriticalLockScope lock(m_lock);
        // With a mask of 0x30 and flags 0x11, bit 0x10 is returned to the service without asking
        // and 0x1 stays open for the window.
        dwAutoClear = dwFlags & static_cast<DWORD>(m_autoClearMask);
    }
    if (dwAutoClear) {
        SetInfo(ZVM_JOBINFO_WAITFLAG, dwAutoClear);
        dwFlags &= ~dwAutoClear;
    }
    if (dwFlags & kWaitFlagInkSet) {
        m_InkSetID = {};
        if (!GetInfo(ZVM_JOBINFO_INKSET, &m_InkSetID, sizeof(m_InkSetID))) {
            // Without the ink data there is nothing to show for this flag, so it is returned and
            // not waited on.
            SetInfo(ZVM_JOBINFO_WAITFLAG, kWaitFlagInkSet);
            dwFlags &= ~kWaitFlagInkSet;
        } else {
            trace.Print(L"ink set: %u inks\n", m_InkSetID.wICNum);
        }
    }
    HWND hWnd = nullptr;
    {
        CCriticalLockScope lock(m_lock);
        // Published before the message is posted, so that the window finds the reason when it
        // asks.
        m_dwWaitReason = dwFlags;
        hWnd = m_hNoticeWnd;
    }
    if (!dwFlags)
        return TRUE;
    trace.Print(L"wait reason %08X\n", dwFlags);
    if (IsWindow(hWnd))
        PostMessageW(hWnd, WM_PROGRESSIF_WAIT, 0, dwJobId);
    while (dwFlags) {
        // A job can end while its flags are still open; without this test the worker would wait
        // for a window answer that no longer matters.
        if (!ZVMA_TestJob(m_pCtx, m_hProgMeterIF, static_cast<LONG>(m_dwJobId))) {
            trace.Print(L"*** Error *** : ZVMA_TestJob\n");
            CCriticalLockScope lock(m_lock);
            m_dwWaitReason = 0;
            return FALSE;
        }
        Pause(m_Pauses.dwRoundMs);
        BOOL bCommandPending = FALSE;
        DWORD dwOpen = 0;
        {
            CCriticalLockScope lock(m_lock);
            bCommandPending = m_dwPendingCommand != 0;
            dwOpen = m_dwWaitReason;
        }
        if (bCommandPending) {
            // A pending command goes first, so that a job can be cancelled while it waits. Changed
            // flags are then looked at in the next round.
            SendJobCommand(dwJobId);
        } else if (dwOpen != dwFlags) {
            // Flags the window dealt with go back to the service, except a lone 0x20 or 0x20000.
            const DWORD dwChanged = dwOpen ^ dwFlags;
            // With 0x9 open and 0x8 cleared by the window, the difference is 0x8; it is sent back
            // and 0x1 stays open. The exception is for the exact value: 0x20 cleared together with
            // 0x8 gives 0x28, which is sent.
            if (dwChanged != 0x20 && dwChanged != 0x20000)
                SetInfo(ZVM_JOBINFO_WAITFLAG, dwChanged);
            dwFlags = dwOpen;
        }
        if (IsStopped())
            return FALSE;
    }
    CCriticalLockScope lock(m_lock);
    m_dwWaitReason = 0;
    return TRUE;
}

// Takes the pending command and sends it to the followed job. The result sets the caller's next
// pause: non-zero leads to the normal round, 0 to the retry pause.
int CProgressMeter::SendJobCommand(DWORD dwJobId)
{
    CTraceLog trace(L"CProgressMeter::SendJobCommand");
    DWORD dwTarget = 0;
    DWORD dwCommand = 0;
    DWORD dwReason = 0;
    {
        CCriticalLockScope lock(m_lock);
        dwTarget = m_dwPendingTarget;
        dwCommand = m_dwPendingCommand;
        dwReason = m_dwPendingReason;
        // The slot is emptied on pickup, before anything is sent, so a command that fails is not
        // tried again by itself.
        m_dwPendingTarget = m_dwPendingCommand = m_dwPendingReason = 0;
    }
    // The window may have meant a job that has ended since; its command must not hit the one now
    // followed.
    if (dwTarget && dwTarget != dwJobId) {
        trace.Print(L"command %u for job %u dropped\n", dwCommand, dwTarget);
        return 1;
    }
    DWORD dwStatus = 0;
    switch (dwCommand) {
    case 0:
        return 1;
    case ZVM_COMMAND_PAUSE:
        if (!GetInfo(ZVM_JOBINFO_JOBSTATUS, &dwStatus, sizeof(dwStatus)))
            return 0;
        // With this bit set nothing is sent, and the result counts as done. A job that is already
        // paused gives 0 instead.
        if (dwStatus & kJobStatusNoPause)
            return 1;
        if (dwStatus & kJobStatusPaused)
            return 0;
        return SetInfo(ZVM_JOBINFO_COMMAND, dwCommand);
    case ZVM_COMMAND_RESUME:
        if (!GetInfo(ZVM_JOBINFO_JOBSTATUS, &dwStatus, sizeof(dwStatus)))
            return 0;
        if (dwStatus & kJobStatusNoPause)
            return 1;
        // The mirror of the pause case: resume is sent only to a job that is paused at this
        // moment.
        if (dwStatus & kJobStatusPaused)
            return SetInfo(ZVM_JOBINFO_COMMAND, dwCommand);
        return 0;
    case ZVM_COMMAND_DELETE:
        // The reason goes ahead of the delete command. If it cannot be set, the job is deleted all
        // the same.
        if (!SetInfo(ZVM_JOBINFO_DELREASON, dwReason))
            trace.Print(L"error ZVM_JOBINFO_DELREASON\n");
        return SetInfo(ZVM_JOBINFO_COMMAND, dwCommand);
    default:
        // A range test, so it depends on the numeric order of the ZVM_COMMAND values. Commands
        // outside it are ignored and count as done.
        if (dwCommand >= ZVM_COMMAND_BKSAVE && dwCommand <= ZVM_COMMAND_CLCONT_MSGOFF)
            return SetInfo(ZVM_JOBINFO_COMMAND, dwCommand);
        return 1;
    }
}

void CProgressMeter::NotifyReceiveStatus(DWORD dwJobId)
{
    HWND hWnd = NoticeWindow();
    // Posted, not sent, so a busy window does not hold up the worker. The message carries just the
    // job id; the window fetches the data with GetJobStatus.
    if (IsWindow(hWnd))
        PostMessageW(hWnd, WM_PROGRESSIF_STATUS, 0, dwJobId);
}
