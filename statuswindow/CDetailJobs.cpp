// What the status window does for the jobs it follows: jobs handed over by other status
// windows, the progress reports with the one-second view of a finished job, the wait notices
// with their dialogs, and the printer's own request to cancel the data.
#include <climits>
#include <cstring>
#include <cwchar>
#include <string>

#include "CDetail.h"
#include "CDoubleSidesDlg.h"
#include "CDrakWaitDialog.h"
#include "CScrapeDlg.h"
#include "CTraceLog.h"
#include "JobDataRecord.h"
#include "PrinterCommands.h"
#include "StatusWindowDefs.h"
#include "StatusWindowState.h"

namespace {

// A UTF-16 decimal value of the record, read with its explicit length (a value without its
// NUL is not read past); FALSE when it does not parse to a 32-bit number.
BOOL ParseEntryValue(const BYTE* pValue, DWORD cbValue, LONG* plValue) {
    std::wstring text(cbValue / sizeof(WCHAR), L'\0');
    memcpy(text.data(), pValue, text.size() * sizeof(WCHAR));
    const LONG lValue = wcstol(text.c_str(), nullptr, 10);
    if (lValue == LONG_MAX || lValue == LONG_MIN) return FALSE;
    *plValue = lValue;
    return TRUE;
}

// The entry k of the copy's entry table.
const JobDataEntry* EntryAt(const JobDataHolder& holder, DWORD k) {
    return reinterpret_cast<const JobDataEntry*>(
        JobDataAt(holder, holder.dwHeaderSize + k * sizeof(JobDataEntry), sizeof(JobDataEntry)));
}

// Every part of the record lies inside the copy: the header, the entry table with all its
// entries, the byte array, and each entry's value.
BOOL IsRecordInside(const JobDataHolder& holder) {
    if (holder.dwHeaderSize < sizeof(JobDataRecord)) return FALSE;
    if (!JobDataAt(holder, holder.dwHeaderSize, holder.dwEntryTableSize)) return FALSE;
    if (holder.dwEntryCount > holder.dwEntryTableSize / sizeof(JobDataEntry)) return FALSE;
    if (!JobDataAt(holder, holder.dwHeaderSize + holder.dwEntryTableSize, holder.dwByteArraySize)) return FALSE;
    for (DWORD k = 0; k < holder.dwEntryCount; ++k) {
        const JobDataEntry* pEntry = EntryAt(holder, k);
        if (pEntry->dwValueOffset != 0 && !JobDataAt(holder, pEntry->dwValueOffset, pEntry->dwValueSize)) return FALSE;
    }
    return TRUE;
}

// Wait reasons whose dialog result 2 leaves the reason pending.
BOOL LeavesReasonPending(DWORD dwReason) {
    switch (dwReason) {
    case 2:
    case 4:
    case 8:
    case 16:
    case 128:
    case 256:
    case 512:
    case 2048: return TRUE;
    default: return FALSE;
    }
}

}  // namespace

void CDetail::OnCopyData(const BYTE* pRecord, DWORD cbDelivered) {
    CTraceLog log(L"CDetail::OnCopyData");
    if (!pRecord || cbDelivered < sizeof(DWORD) || *reinterpret_cast<const DWORD*>(pRecord) == 0) return;
    JobDataHolder holder;
    holder.dwSize = cbDelivered;
    if (!DuplicateDataBlock(holder, pRecord)) return;
    if (!IsRecordInside(holder)) {
        log.Print(L"record refused: a part lies outside its %lu bytes\n", holder.dwSize);
        return;
    }
    int iRequest = KLV_DLGTYPE_DETAIL;
    const BYTE* pArray = JobDataAt(holder, holder.dwHeaderSize + holder.dwEntryTableSize, holder.dwByteArraySize);
    for (DWORD i = 0; i < holder.dwByteArraySize; ++i) {
        if (pArray[i] == JOBDATA_FLAG_NO_ACTION) iRequest = KLV_DLGTYPE_POPUP;
    }
    LONG lJobId = 0, lOption = 0;
    BOOL bJob = FALSE;
    for (DWORD k = 0; iRequest != KLV_DLGTYPE_POPUP && k < holder.dwEntryCount; ++k) {
        const JobDataEntry* pEntry = EntryAt(holder, k);
        LONG lValue = 0;
        if (pEntry->dwValueOffset == 0 ||
            !ParseEntryValue(JobDataAt(holder, pEntry->dwValueOffset, pEntry->dwValueSize), pEntry->dwValueSize,
                             &lValue)) {
            continue;
        }
        if (pEntry->dwType == JOBDATA_TYPE_JOBID) {
            lJobId = lValue;
            bJob = TRUE;
        } else if (pEntry->dwType == JOBDATA_TYPE_OPTION) {
            lOption = lValue;
        }
    }
    if (iRequest != KLV_DLGTYPE_POPUP && bJob) iRequest = KLV_DLGTYPE_PROGRESS;
    log.Print(L"request %d job %ld option %ld\n", iRequest, lJobId, lOption);
    if (iRequest == KLV_DLGTYPE_DETAIL) {
        SendMessageW(m_hWnd, WM_USERDETAIL, 0, 0);
    } else if (iRequest == KLV_DLGTYPE_PROGRESS) {
        SendMessageW(m_hWnd, WM_USERADDJOB, static_cast<WPARAM>(lOption), static_cast<LPARAM>(lJobId));
    }
}

void CDetail::OnUserDetail() {
    CTraceLog log(L"CDetail::OnUserDetail");
    m_bPopup = FALSE;
    switch (m_View.GetDialogType()) {
    case KLV_DLGTYPE_POPUP:
    case KLV_DLGTYPE_DETAIL:
        if (m_hWaitDialog) SetForegroundWindow(m_hWaitDialog);
        break;
    case KLV_DLGTYPE_HIDEPROGRESS:
        m_bPopupPosition = FALSE;
        MakeStatus(STATUS_SEARCHING);
        m_View.SetViewStatus(m_pPrinterStatus.get(), m_ProgressInfo);
        m_View.ChangeDialogType(KLV_DLGTYPE_DETAIL);
        SetWindowPosition();
        break;
    default: break;
    }
}

void CDetail::ShowCompletedJob() {
    m_ProgressInfo.MarkComplete();
    m_bCompletionShown = TRUE;
}

int CDetail::ProgressTimer() {
    ProgressData oldData{};
    m_ProgressInfo.GetProgressData(&oldData);
    const DWORD dwOldJob = oldData.dwJobId;
    ProgressData data{};
    const BOOL bRecord = m_ProgressMeter.GetJobStatus(&data);
    if (bRecord && data.dwParam) {
        if (m_ProgressInfo.IsValid() && !m_bCompletionShown && m_bShowCompletion && dwOldJob != data.dwJobId) {
            // The job before has finished: it shows complete, the new record comes next time.
            ShowCompletedJob();
            ResetInkOrderReminder();
        } else {
            m_ProgressInfo.SetProgressData(data);
            m_bCompletionShown = FALSE;
            if (dwOldJob != data.dwJobId) {
                m_bShowCompletion = TRUE;
                EnableCommandButtons(0xFFFF);
            }
            if (m_dwLastJobId != 0 && m_dwLastJobId != data.dwJobId) ResetInkOrderReminder();
        }
        m_dwLastJobId = data.dwJobId;
    } else if (m_ProgressInfo.IsValid() && !m_bCompletionShown && m_bShowCompletion) {
        ShowCompletedJob();
    } else {
        m_ProgressInfo.Clear();
        m_bCompletionShown = FALSE;
        m_bShowCompletion = TRUE;
    }
    PopupInkMonitor();
    return 1;
}

void CDetail::OnProgressIFStatus(WPARAM) {
    if (m_bDispWaitDlg || m_bUseProgressTimer) return;
    ProgressTimer();
    if (CheckDialogCondition(m_pPrinterStatus.get()) == KLV_DLGTYPE_CLOSE) {
        EndWindow(2);
        return;
    }
    m_View.SetViewStatus(m_pPrinterStatus.get(), m_ProgressInfo);
    if (m_bCompletionShown) {
        m_uProgressTimer = SetTimer(m_hWnd, IDT_PROGRESS, 1000, nullptr);
        m_bUseProgressTimer = TRUE;
    }
}

int CDetail::RunWaitDialog(DWORD dwReason, DWORD dwJobId, BOOL* pbReturn) {
    const int iNameKind = m_bUsePort ? 0 : 1;
    switch (dwReason) {
    case 1: {
        m_dwSavedWaitJob = 0;
        CDrakWaitDialog dialog(m_hWnd, m_Timings.drak);
        return dialog.DoModal(m_strPrinterName, m_strProfile, &m_ProgressMeter);
    }
    case 2:
    case 4: {
        CStatusWindowState& module = StatusWindowState();
        if (module.bDoubleSidedPrompt) {
            *pbReturn = TRUE;
            return 0;
        }
        module.bDoubleSidedPrompt = TRUE;
        const int iStatusNo = m_pPrinterStatus ? m_pPrinterStatus->GetStatusNo() : 0;
        if (IsNotifyStatus(m_pPrinterStatus.get(), nullptr, nullptr) == 1 && iStatusNo != 20 && iStatusNo != 21 &&
            iStatusNo != 32) {
            // An error is shown: the prompt waits until the condition check sends the notice again.
            m_bDispWaitDlg = FALSE;
            module.bDoubleSidedPrompt = FALSE;
            *pbReturn = TRUE;
            return 0;
        }
        m_dwSavedWaitJob = 0;
        const int iLayout = m_View.GetDialogType();
        if (!((iStatusNo == 20 || iStatusNo == 32) && iLayout != KLV_DLGTYPE_PROGRESS)) {
            m_View.m_bVisible = FALSE;
            ShowWindow(m_hWnd, SW_HIDE);
        }
        CDoubleSidesDlg dialog(m_hWnd);
        dialog.SetStatusWindow(m_hWnd);
        const int iResult = dialog.DoModal(dwReason, &m_ProgressMeter, iNameKind, TargetName(), dwJobId);
        // A window asked to end while the prompt ran stays hidden until its take-down.
        if (!IsEnding()) {
            m_View.m_bVisible = TRUE;
            ShowWindow(m_hWnd, m_View.GetDialogType() == KLV_DLGTYPE_HIDEPROGRESS ? SW_HIDE : SW_SHOW);
        }
        module.bDoubleSidedPrompt = FALSE;
        return iResult;
    }
    case 256: {
        m_dwSavedWaitJob = 0;
        CScrapeDlg dialog(m_hWnd);
        dialog.SetStatusWindow(m_hWnd);
        return dialog.DoModal(dwReason, &m_ProgressMeter, iNameKind, TargetName(), dwJobId);
    }
    default: return 1;
    }
}

void CDetail::OnProgressIFWait(DWORD dwJobId) {
    CTraceLog log(L"CDetail::OnProgressIFWait");
    if (dwJobId == 0) return;
    if (m_bMoving) {
        m_dwSavedWaitJob = dwJobId;
        if (!m_hWaitTimer) m_hWaitTimer = SetTimer(m_hWnd, IDT_WAIT, 100, nullptr);
        return;
    }
    m_bDispWaitDlg = TRUE;
    if (IsIconic(m_hWnd)) ShowWindow(m_hWnd, SW_RESTORE);
    DWORD dwReason = 0;
    // The window may be asked to end during each dialog: no further reason is handled then.
    while (!IsEnding() && m_ProgressMeter.GetWaitReason(&dwReason) && dwReason != 0) {
        BOOL bReturn = FALSE;
        ++m_iWaitDialogs;
        const int iResult = RunWaitDialog(dwReason, dwJobId, &bReturn);
        --m_iWaitDialogs;
        log.Print(L"reason %lu result %d\n", dwReason, iResult);
        if (bReturn) return;
        // The window itself is ending: the dialog did nothing, and the wait stays as it is.
        if (iResult == CBaseDlg::kEndedFromOutside) break;
        if (dwReason == 1 && iResult == 2) {
            // Called, not sent: an end asked meanwhile lets the window take no command message.
            OnPrnStopBtn();
            break;
        }
        if (dwReason == 1 && iResult == 1) {
            if (m_pResetChannel) m_pResetChannel->SendDrakReplacementReset();
        } else if (LeavesReasonPending(dwReason) && iResult == 2) {
            m_bShowCompletion = FALSE;
            break;
        }
        m_ProgressMeter.ClearWaitReason(dwReason);
    }
    m_bDispWaitDlg = FALSE;
    // An end asked while the dialog ran waited for its answer, which is carried out now.
    TakeDownIfEndAsked();
    if (!IsEnding()) OnProgressIFStatus(2);
}

void CDetail::CancelPrintingData(int iLayout) {
    if (iLayout == KLV_DLGTYPE_PROGRESS) {
        m_View.DisableStopButton();
        m_View.DisablePauseButton();
        m_bShowCompletion = FALSE;
    } else if (iLayout == KLV_DLGTYPE_POPUP) {
        EnableCommandButtons(kButtonsOff);
    }
    if (m_ProgressMeter.GetJobCount() == 0) return;
    SendCommand(kCommandReset);
    CancelShownJob();
}
