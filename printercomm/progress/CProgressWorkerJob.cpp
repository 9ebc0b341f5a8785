// The progress meter's exchange with the progress library about one job: its texts and status,
// the wait reasons the window shows and the commands the user gives.
#include "CProgressWorker.h"
#include "CProgressMeter.h"
#include "CTraceLog.h"

namespace {

// CheckWaitReason strips this bit from its flags and writes it straight back, so it does not reach
// the shared wait reason.
constexpr DWORD kWaitFlagHandBack = 0x80000000;
constexpr DWORD kWaitFlagInkSet = 0x08;
constexpr DWORD kJobStatusPaused = 0x10;
constexpr DWORD kJobStatusNoPause = 0x08;

// Copies at most 63 characters and the NUL of a text read into a 65-character buffer.
// TRUE when the whole text fitted.
BOOL CopyFieldText(WCHAR (&szField)[kProgressTextChars], const WCHAR (&szRead)[kProgressTextChars + 1]) {
    // The source buffer is one character larger than the field, so a text that is too long is told
    // from one that just fits. With a 64-character field, 63 characters fit and give TRUE; 64 give
    // cch 64, of which 63 are copied, and FALSE.
    const size_t cch = wcsnlen(szRead, kProgressTextChars + 1);
    const size_t cchCopy = cch < kProgressTextChars ? cch : kProgressTextChars - 1;
    wmemcpy(szField, szRead, cchCopy);
    szField[cchCopy] = L'\0';
    return cch < kProgressTextChars ? TRUE : FALSE;
}

}  // namespace

BOOL CProgressWorker::ReadDocument(WCHAR (&szDocument)[kProgressTextChars + 1]) {
    // 130 bytes: one character more than the field holds, so a name too long is seen.
    ZeroMemory(szDocument, sizeof(szDocument));
    return GetInfo(ZVM_JOBINFO_DOCUMENT, szDocument, sizeof(szDocument));
}

// The caller must hold the state lock, because the texts go straight into the shared progress data
// while the library is being asked. A text that cannot be read leaves its field as it was: empty
// after ReceiveJobInfo, which clears the fields first, or the last known text in ReceiveJobStatus.
void CProgressWorker::ReadPaperTexts() {
    GetJobInfoString(ZVM_JOBINFO_PAPERSOURCE, m_pState->progress.szPaperSource);
    GetJobInfoString(ZVM_JOBINFO_MEDIATYPE, m_pState->progress.szMediaType);
    GetJobInfoString(ZVM_JOBINFO_PAPERSIZE, m_pState->progress.szPaperSize);
}

// First look at a job, made once by ProgressMeterProc before its loop. The document and the ids
// are read before the lock is taken, so the window's side waits only for the paper texts. What
// could not be read is blanked, so that nothing of an earlier job stays. A name that is too long
// is kept shortened, though the result is then FALSE.
BOOL CProgressWorker::ReceiveJobInfo(DWORD dwJobId) {
    CTraceLog trace(L"CProgressWorker::ReceiveJobInfo");
    WCHAR szDocument[kProgressTextChars + 1];
    const BOOL bDocument = ReadDocument(szDocument);
    WORD wIds[3] = {};
    const BOOL bProperty = GetInfo(ZVM_JOBINFO_PROPERTY, wIds, sizeof(wIds));

    CCriticalLockScope lock(m_pState->lock);
    m_pState->progress.dwJobId = dwJobId;
    BOOL bFits = FALSE;
    if (bDocument)
        bFits = CopyFieldText(m_pState->progress.szDocument, szDocument);
    else
        m_pState->progress.szDocument[0] = L'\0';
    m_pState->progress.szPaperSource[0] = m_pState->progress.szMediaType[0] = m_pState->progress.szPaperSize[0] = L'\0';
    if (bProperty) {
        memcpy(m_pState->progress.wPaperIds, wIds, sizeof(wIds));
        ReadPaperTexts();
    } else {
        ZeroMemory(m_pState->progress.wPaperIds, sizeof(m_pState->progress.wPaperIds));
    }
    const BOOL bResult = bDocument && bProperty && bFits;
    trace.Print(bResult ? L"success Doc and Property\n" : L"error Doc/Property\n");
    return bResult;
}

BOOL CProgressWorker::GetJobInfoString(DWORD dwType, WCHAR (&szField)[kProgressTextChars]) {
    WCHAR szText[kProgressTextChars + 1];
    ZeroMemory(szText, sizeof(szText));
    if (!GetInfo(dwType, szText, sizeof(szText))) return FALSE;
    // A shortened text still counts as read here; only a failed library call gives FALSE.
    CopyFieldText(szField, szText);
    return TRUE;
}

// Reads everything into locals and publishes it in one go under the lock. Sheets, progress and job
// status are required: when one fails, the function returns before it touches the shared data,
// which then keeps the previous round's values. The document, paper properties and time are
// optional.
BOOL CProgressWorker::ReceiveJobStatus() {
    CTraceLog trace(L"CProgressWorker::ReceiveJobStatus");
    BOOL bNeedDocument = FALSE;
    {
        CCriticalLockScope lock(m_pState->lock);
        // The document name is asked for again only while the field is empty, which saves a
        // library call in the other rounds.
        bNeedDocument = m_pState->progress.szDocument[0] == L'\0';
    }
    WCHAR szDocument[kProgressTextChars + 1];
    const BOOL bDocument = bNeedDocument && ReadDocument(szDocument);
    WORD wIds[3] = {};
    const BOOL bProperty = GetInfo(ZVM_JOBINFO_PROPERTY, wIds, sizeof(wIds));
    DWORD dwSheets[2] = {};
    const BOOL bSheets = GetInfo(ZVM_JOBINFO_SHEETS, dwSheets, sizeof(dwSheets));
    if (!bSheets) trace.Print(L"error ZVM_JOBINFO_SHEETS\n");
    DWORD dwProgress[2] = {};
    const BOOL bProgress = GetInfo(ZVM_JOBINFO_PROGRESS, dwProgress, sizeof(dwProgress));
    if (!bProgress) trace.Print(L"error ZVM_JOBINFO_PROGRESS\n");
    DWORD dwTime = 0;
    const BOOL bTime = GetInfo(ZVM_JOBINFO_TIME, &dwTime, sizeof(dwTime));
    if (!bTime) dwTime = 0;
    DWORD dwStatus = 0;
    const BOOL bStatus = GetInfo(ZVM_JOBINFO_JOBSTATUS, &dwStatus, sizeof(dwStatus));
    if (!bStatus) trace.Print(L"error ZVM_JOBINFO_JOBSTATUS\n");
    if (!bSheets || !bProgress || !bStatus) return FALSE;

    CCriticalLockScope lock(m_pState->lock);
    // Unlike in ReceiveJobInfo, a name that does not fit is emptied here, so the next round reads
    // it again.
    if (bDocument && !CopyFieldText(m_pState->progress.szDocument, szDocument))
        m_pState->progress.szDocument[0] = L'\0';
    if (bProperty) {
        memcpy(m_pState->progress.wPaperIds, wIds, sizeof(wIds));
        ReadPaperTexts();
    }
    m_pState->progress.dwJobStatus = dwStatus;
    memcpy(m_pState->progress.dwSheets, dwSheets, sizeof(dwSheets));
    memcpy(m_pState->progress.dwProgress, dwProgress, sizeof(dwProgress));
    m_pState->progress.bTimeValid = bTime;
    m_pState->progress.dwTime = dwTime;
    // Marks the progress data as filled by a full status read; ProgressMeterProc takes the mark
    // back when the job ends.
    m_pState->bStatusReceived = TRUE;
    return TRUE;
}

void CProgressWorker::SetJobHostInfo() {
    CCriticalLockScope lock(m_pState->lock);
    BYTE abHostInfo[sizeof(m_pState->progress.abHostInfo)] = {};
    DWORD dwReturned = 0;
    // Called directly and not through GetInfo, which would reduce the result to TRUE or FALSE. The
    // raw result is stored beside the bytes, and the bytes are stored even after a failure, so a
    // reader has to look at dwHostInfoResult first.
    const LONG lResult = ZVMA_GetJobInfo(m_pCtx, m_hProgMeterIF, static_cast<LONG>(m_dwJobId), ZVM_JOBINFO_HOSTINFO,
                                         abHostInfo, sizeof(abHostInfo), &dwReturned);
    memcpy(m_pState->progress.abHostInfo, abHostInfo, sizeof(abHostInfo));
    m_pState->progress.dwHostInfoResult = static_cast<DWORD>(lResult);
}

// Holds the worker while the job waits for an answer from the user. TRUE means that no wait flag
// is left and the caller may go on; FALSE means that the job ended or the worker was stopped
// meanwhile. Writing a flag to ZVM_JOBINFO_WAITFLAG is how it is answered.
BOOL CProgressWorker::CheckWaitReason(DWORD dwJobId) {
    CTraceLog trace(L"CProgressWorker::CheckWaitReason");
    DWORD dwFlags = 0;
    if (!GetInfo(ZVM_JOBINFO_WAITFLAG, &dwFlags, sizeof(dwFlags))) dwFlags = 0;
    if (dwFlags & kWaitFlagHandBack) {
        dwFlags &= ~kWaitFlagHandBack;
        SetInfo(ZVM_JOBINFO_WAITFLAG, kWaitFlagHandBack);
    }
    DWORD dwAutoClear = 0;
    {
        CCriticalLockScope lock(m_pState->lock);
        // Flags in the mask are answered without the window. With flags 0x28 and mask 0x20, 0x20
        // is written back and 0x08 stays for the steps below. The hand-back bit is already gone,
        // so a mask of all bits does not answer it twice.
        dwAutoClear = dwFlags & static_cast<DWORD>(m_pState->autoClearMask);
    }
    if (dwAutoClear) {
        SetInfo(ZVM_JOBINFO_WAITFLAG, dwAutoClear);
        dwFlags &= ~dwAutoClear;
    }
    if (dwFlags & kWaitFlagInkSet) {
        m_InkSetID = {};
        // Without the ink data there is nothing to show for this reason, so the flag is answered
        // here and the job does not wait on it.
        if (!GetInfo(ZVM_JOBINFO_INKSET, &m_InkSetID, sizeof(m_InkSetID))) {
            SetInfo(ZVM_JOBINFO_WAITFLAG, kWaitFlagInkSet);
            dwFlags &= ~kWaitFlagInkSet;
        } else {
            trace.Print(L"ink set: %u inks\n", m_InkSetID.wICNum);
        }
    }
    {
        CCriticalLockScope lock(m_pState->lock);
        // Published before the notice is posted, so that the window finds the reason when the
        // message arrives. From here on dwFlags is the worker's own copy, and a difference from
        // the shared value shows what was changed outside.
        m_pState->dwWaitReason = dwFlags;
    }
    if (!dwFlags) return TRUE;
    trace.Print(L"wait reason %08X\n", dwFlags);
    PostNotice(WM_PROGRESSIF_WAIT, dwJobId);
    while (dwFlags) {
        // The job can end while its reason is still open; without this test the loop would wait
        // for an answer that no longer matters.
        if (!ZVMA_TestJob(m_pCtx, m_hProgMeterIF, static_cast<LONG>(m_dwJobId))) {
            trace.Print(L"*** Error *** : ZVMA_TestJob\n");
            CCriticalLockScope lock(m_pState->lock);
            m_pState->dwWaitReason = 0;
            return FALSE;
        }
        Pause(m_pState->pauses.dwRoundMs);
        BOOL bCommandPending = FALSE;
        DWORD dwOpen = 0;
        {
            CCriticalLockScope lock(m_pState->lock);
            bCommandPending = m_pState->dwPendingCommand != 0;
            dwOpen = m_pState->dwWaitReason;
        }
        if (bCommandPending) {
            // ProgressMeterProc does not reach its own SendJobCommand during a wait, so a delete
            // given now has to go out from here. Changed flags are not lost: they stay in the
            // shared state and are compared in the next round.
            SendJobCommand(dwJobId);
        } else if (dwOpen != dwFlags) {
            // Flags the window dealt with go back to the service, except a lone 0x20 or 0x20000.
            const DWORD dwChanged = dwOpen ^ dwFlags;
            // Example: dwFlags 0x28 and dwOpen 0x20 give dwChanged 0x08, which is sent, and the
            // loop goes on with 0x20. When that is cleared too, dwChanged is 0x20, nothing is sent
            // and the loop ends.
            if (dwChanged != 0x20 && dwChanged != 0x20000) SetInfo(ZVM_JOBINFO_WAITFLAG, dwChanged);
            dwFlags = dwOpen;
        }
        if (IsStopped()) return FALSE;
    }
    CCriticalLockScope lock(m_pState->lock);
    m_pState->dwWaitReason = 0;
    return TRUE;
}

// The result only picks the caller's next pause: nonzero the normal round, 0 the retry pause. It
// does not mean that a command was sent, since a dropped or missing command also gives 1.
int CProgressWorker::SendJobCommand(DWORD dwJobId) {
    CTraceLog trace(L"CProgressWorker::SendJobCommand");
    DWORD dwTarget = 0;
    DWORD dwCommand = 0;
    DWORD dwReason = 0;
    {
        CCriticalLockScope lock(m_pState->lock);
        dwTarget = m_pState->dwPendingTarget;
        dwCommand = m_pState->dwPendingCommand;
        dwReason = m_pState->dwPendingReason;
        // Taken and cleared under one lock, so a command goes out at most once; one that fails is
        // not tried again.
        m_pState->dwPendingTarget = m_pState->dwPendingCommand = m_pState->dwPendingReason = 0;
    }
    // A target of 0 fits whichever job is current. A command for another job is dropped, not kept
    // until that job's turn.
    if (dwTarget && dwTarget != dwJobId) {
        trace.Print(L"command %u for job %u dropped\n", dwCommand, dwTarget);
        return 1;
    }
    DWORD dwStatus = 0;
    switch (dwCommand) {
    case 0: return 1;
    case ZVM_COMMAND_PAUSE:
        if (!GetInfo(ZVM_JOBINFO_JOBSTATUS, &dwStatus, sizeof(dwStatus))) return 0;
        // Tested before the paused bit, so it decides when both are set: status 0x18 returns 1 and
        // sends nothing.
        if (dwStatus & kJobStatusNoPause) return 1;
        if (dwStatus & kJobStatusPaused) return 0;
        return SetInfo(ZVM_JOBINFO_COMMAND, dwCommand);
    case ZVM_COMMAND_RESUME:
        if (!GetInfo(ZVM_JOBINFO_JOBSTATUS, &dwStatus, sizeof(dwStatus))) return 0;
        if (dwStatus & kJobStatusNoPause) return 1;
        if (dwStatus & kJobStatusPaused) return SetInfo(ZVM_JOBINFO_COMMAND, dwCommand);
        return 0;
    case ZVM_COMMAND_DELETE:
        // The reason has to be there before the delete command that it explains. If it cannot be
        // set, the job is deleted all the same.
        if (!SetInfo(ZVM_JOBINFO_DELREASON, dwReason)) trace.Print(L"error ZVM_JOBINFO_DELREASON\n");
        return SetInfo(ZVM_JOBINFO_COMMAND, dwCommand);
    default:
        // A range test, so it relies on the numeric order of the ZVM_COMMAND values. These
        // commands go out without a look at the job status.
        if (dwCommand >= ZVM_COMMAND_BKSAVE && dwCommand <= ZVM_COMMAND_CLCONT_MSGOFF)
            return SetInfo(ZVM_JOBINFO_COMMAND, dwCommand);
        return 1;
    }
}

// Runs after each successful status read, and once more from FollowOpenHandle before the job
// leaves the list.
void CProgressWorker::NotifyReceiveStatus(DWORD dwJobId) { PostNotice(WM_PROGRESSIF_STATUS, dwJobId); }
