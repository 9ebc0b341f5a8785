// What the status window does for the user's commands and for the jobs it follows. The
// job-time dialogs, troubleshooting, the version dialog and the ink reminders join later;
// until then a wait reason is cleared without a dialog.
#include <climits>
#include <cstring>
#include <cwchar>
#include <string>

#include "CDetail.h"
#include "CRegistryKey.h"
#include "CTraceLog.h"
#include "JobDataRecord.h"
#include "CModelSettings.h"
#include "ModuleState.h"
#include "StatusTables.h"
#include "StatusWindowDefs.h"

namespace {

constexpr DWORD kCancelReason = 0x10000;
constexpr UINT kButtonsOff = 0xFE;
constexpr UINT kButtonsOn = 0xFF;
constexpr BYTE kCommandPj[] = {'p', 'j', 0x01, 0x00, 0x01};
constexpr BYTE kCommandPe[] = {'p', 'e', 0x01, 0x00, 0x01};
constexpr BYTE kCommandRs[] = {'r', 's', 0x01, 0x00, 0x01};

// A UTF-16 decimal value of the record; FALSE when it does not parse to a 32-bit number.
BOOL ParseEntryValue(const BYTE* pValue, DWORD cbValue, LONG* plValue) {
    std::wstring text(cbValue / sizeof(WCHAR), L'\0');
    memcpy(text.data(), pValue, text.size() * sizeof(WCHAR));
    const LONG lValue = wcstol(text.c_str(), nullptr, 10);
    if (lValue == LONG_MAX || lValue == LONG_MIN) return FALSE;
    *plValue = lValue;
    return TRUE;
}

}  // namespace

void CDetail::EnableCommandButtons(UINT uFlags) {
    m_View.m_StatusMessage.EnableItem(IDC_SUB_BTN, uFlags);
    m_View.m_StatusMessage.EnableItem(IDC_MAIN_BTN, uFlags);
}

void CDetail::OnOK() {
    CTraceLog log(L"CDetail::OnOK");
    const BOOL bPopupLayout = m_View.GetDialogType() == KLV_DLGTYPE_POPUP;
    ProgressData data{};
    m_ProgressInfo.GetProgressData(&data);
    switch (m_View.GetMainButtonId()) {
    case IDS_STOP:
        EnableCommandButtons(kButtonsOff);
        if (bPopupLayout) {
            m_bShowCompletion = FALSE;
            m_ProgressMeter.CancelJob(data.dwJobId, kCancelReason);
        }
        break;
    case IDS_DISCHARGE_PAPER:
        EnableCommandButtons(kButtonsOff);
        if (m_pCmdChannel) m_pCmdChannel->AddSendRequest(kCommandPj, sizeof kCommandPj);
        break;
    case IDS_INK_CANCEL:
    case IDS_INK_STOPRESET:
        EnableCommandButtons(kButtonsOff);
        if (m_pCmdChannel) m_pCmdChannel->AddSendRequest(kCommandRs, sizeof kCommandRs);
        if (bPopupLayout) {
            m_bShowCompletion = FALSE;
            m_ProgressMeter.CancelJob(data.dwJobId, kCancelReason);
        }
        break;
    default:
        if (m_ProgressMeter.GetJobCount() > 0 || (m_hHelpWindow && IsWindow(m_hHelpWindow))) {
            m_bPopup = TRUE;
            m_View.ChangeDialogType(KLV_DLGTYPE_HIDEPROGRESS);
        } else {
            EndWindow(1);
        }
        break;
    }
}

void CDetail::OnCopyData(const BYTE* pRecord, DWORD cbDelivered) {
    CTraceLog log(L"CDetail::OnCopyData");
    if (!pRecord || cbDelivered < sizeof(DWORD) || *reinterpret_cast<const DWORD*>(pRecord) == 0) return;
    JobDataHolder holder;
    holder.dwSize = cbDelivered;
    if (!DuplicateDataBlock(holder, pRecord)) return;
    int iRequest = KLV_DLGTYPE_DETAIL;
    const DWORD dwArrayOffset = holder.dwHeaderSize + holder.dwEntryTableSize;
    if (const BYTE* pArray = JobDataAt(holder, dwArrayOffset, holder.dwByteArraySize)) {
        for (DWORD i = 0; i < holder.dwByteArraySize; ++i) {
            if (pArray[i] == JOBDATA_FLAG_NO_ACTION) iRequest = KLV_DLGTYPE_POPUP;
        }
    }
    LONG lJobId = 0, lOption = 0;
    BOOL bJob = FALSE;
    if (iRequest != KLV_DLGTYPE_POPUP) {
        for (DWORD k = 0; k < holder.dwEntryCount; ++k) {
            const DWORD dwEntryOffset = holder.dwHeaderSize + k * sizeof(JobDataEntry);
            if ((k + 1) * sizeof(JobDataEntry) > holder.dwEntryTableSize) break;
            const auto* pEntry = reinterpret_cast<const JobDataEntry*>(JobDataAt(holder, dwEntryOffset, sizeof(JobDataEntry)));
            if (!pEntry || pEntry->dwValueOffset == 0) continue;
            const BYTE* pValue = JobDataAt(holder, pEntry->dwValueOffset, pEntry->dwValueSize);
            LONG lValue = 0;
            if (!pValue || !ParseEntryValue(pValue, pEntry->dwValueSize, &lValue)) continue;
            if (pEntry->dwType == JOBDATA_TYPE_JOBID) {
                lJobId = lValue;
                bJob = TRUE;
            } else if (pEntry->dwType == JOBDATA_TYPE_OPTION) {
                lOption = lValue;
            }
        }
        if (bJob) iRequest = KLV_DLGTYPE_PROGRESS;
    }
    log.Print(L"request %d job %ld option %ld\n", iRequest, lJobId, lOption);
    if (iRequest == KLV_DLGTYPE_DETAIL) {
        SendMessageW(m_hWnd, WM_USERDETAIL, 0, 0);
    } else if (iRequest == KLV_DLGTYPE_PROGRESS) {
        SendMessageW(m_hWnd, WM_USERADDJOB, static_cast<WPARAM>(lOption), static_cast<LPARAM>(lJobId));
    }
    FreeDataBlock(holder);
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
    default:
        break;
    }
}

void CDetail::OnTqSendRev(int hChannel, int) {
    if (m_bEnding) return;
    if (hChannel < 0) hChannel = 0;
    auto matches = [hChannel](const std::unique_ptr<CTqCmdChnl>& p) {
        if (!p) return false;
        const int h = p->GetChannelHandle();
        return (h < 0 ? 0 : h) == hChannel;
    };
    TqCommandRecord record;
    if (matches(m_pCmdChannel)) {
        if (m_pCmdChannel->GetReply(record)) {
            const char* pText = reinterpret_cast<const char*>(record.Reply.data());
            if (record.Reply.size() >= 6 && (_strnicmp(pText, "pe:01:", 6) == 0 || _strnicmp(pText, "pj:01:", 6) == 0)) {
                EnableCommandButtons(kButtonsOn);
            }
            m_pCmdChannel->RemoveReply();
        }
    } else if (matches(m_pChipRemainChannel)) {
        if (m_pChipRemainChannel->GetReply(record)) m_pChipRemainChannel->RemoveReply();
    } else if (matches(m_pResetChannel)) {
        if (m_pResetChannel->GetReply(record)) m_pResetChannel->RemoveReply();
    }
}

int CDetail::ProgressTimer() {
    ProgressData oldData{};
    m_ProgressInfo.GetProgressData(&oldData);
    const DWORD dwOldJob = oldData.dwJobId;
    ProgressData data{};
    const BOOL bRecord = m_ProgressMeter.GetJobStatus(&data);
    if (bRecord && data.dwParam) {
        if (m_ProgressInfo.IsValid() && !m_bCompletionShown && m_bShowCompletion && dwOldJob != data.dwJobId) {
            m_ProgressInfo.MarkComplete();
            m_bCompletionShown = TRUE;
            m_dwLastJobId = data.dwJobId;
        } else {
            m_ProgressInfo.SetProgressData(data);
            m_bCompletionShown = FALSE;
            if (dwOldJob != data.dwJobId) {
                m_bShowCompletion = TRUE;
                EnableCommandButtons(0xFFFF);
            }
            m_dwLastJobId = data.dwJobId;
        }
    } else if (m_ProgressInfo.IsValid() && !m_bCompletionShown && m_bShowCompletion) {
        m_ProgressInfo.MarkComplete();
        m_bCompletionShown = TRUE;
    } else {
        m_ProgressInfo.Clear();
        m_bCompletionShown = FALSE;
        m_bShowCompletion = TRUE;
    }
    return 1;
}

void CDetail::OnProgressIFStatus(WPARAM) {
    if (m_bEnding || m_bDispWaitDlg || m_bUseProgressTimer) return;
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

void CDetail::OnProgressIFWait(DWORD dwJobId) {
    if (dwJobId == 0) return;
    if (m_bMoving) {
        m_dwSavedWaitJob = dwJobId;
        if (!m_hWaitTimer) m_hWaitTimer = SetTimer(m_hWnd, IDT_WAIT, 100, nullptr);
        return;
    }
    m_bDispWaitDlg = TRUE;
    DWORD dwReason = 0;
    while (m_ProgressMeter.GetWaitReason(&dwReason) && dwReason != 0) m_ProgressMeter.ClearWaitReason(dwReason);
    m_bDispWaitDlg = FALSE;
    SendMessageW(m_hWnd, WM_PROGRESSIF_STATUS, 2, 0);
}

void CDetail::OnTipBtn() {
    CTipView& tips = m_View.m_Tips;
    const BOOL bOn = !tips.IsTipsOn();
    tips.SetTipsOn(bOn);
    m_View.ChangeDialogSize();
    CRegistryKey key(HKEY_CURRENT_USER, pBaseInfo->CurrentUserKey, FALSE, KEY_ALL_ACCESS);
    if (key.IsOpen()) key.SetDWORD(L"DisplayTips", bOn);
    const int H = GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION);
    RECT rc{};
    GetWindowRect(m_hWnd, &rc);
    const int iHeight = m_View.GetHeight();
    if (rc.top + iHeight > H || H - iHeight < 0) {
        const int y = H - iHeight < 0 ? 0 : H - iHeight;
        SetWindowPos(m_hWnd, nullptr, rc.left, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CDetail::OnDrakInfoBtn() {
    // The status's cartridge codes reach the open dialog with the next status read.
    if (!m_View.IsInkInfoOpen()) m_View.RunInkInfo(m_strProfile, m_strPrinterName);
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
    if (m_pCmdChannel) m_pCmdChannel->AddSendRequest(kCommandRs, sizeof kCommandRs);
    m_bShowCompletion = FALSE;
    ProgressData data{};
    m_ProgressInfo.GetProgressData(&data);
    m_ProgressMeter.CancelJob(data.dwJobId, kCancelReason);
}

CWStr CDetail::GetSupportURL() {
    CTraceLog log(L"CDetail::GetSupportURL");
    const CWStr strBase = CWStr(L"software\\Zorva\\") + pBaseInfo->DriverName;
    // The value of the key or, failing that, of each of its subkeys; files must exist.
    auto find = [](const CWStr& strKey, LPCWSTR lpszValue, BOOL bFile) -> CWStr {
        auto read = [&](const CWStr& strPath) -> CWStr {
            CRegistryKey key(HKEY_LOCAL_MACHINE, strPath, FALSE, KEY_READ);
            if (!key.IsOpen()) key.OpenHklm32(strPath);
            if (!key.IsOpen()) return CWStr();
            CWStr str = key.QueryString(lpszValue);
            if (bFile && !str.IsEmpty()) {
                WIN32_FIND_DATAW fd;
                HANDLE hFind = FindFirstFileW(str, &fd);
                if (hFind == INVALID_HANDLE_VALUE) return CWStr();
                FindClose(hFind);
            }
            return str;
        };
        CRegistryKey parent(HKEY_LOCAL_MACHINE, strKey, FALSE, KEY_READ);
        if (!parent.IsOpen()) parent.OpenHklm32(strKey);
        if (!parent.IsOpen()) return CWStr();
        CWStr strFound = read(strKey + L"\\E");
        for (DWORD i = 0; strFound.IsEmpty(); ++i) {
            const CWStr strSub = parent.EnumKey(i);
            if (strSub.IsEmpty()) break;
            strFound = read(strKey + L"\\" + strSub);
        }
        return strFound;
    };
    CWStr strUrl = find(strBase + L" Fixora", L"KeyFile", TRUE);
    if (!strUrl.IsEmpty()) {
        m_iSupportKind = 1;
    } else if (!(strUrl = find(strBase + L" TS_URL", L"TSupportURL", FALSE)).IsEmpty()) {
        m_iSupportKind = 2;
    }
    log.Print(L"support [%s] kind %d\n", static_cast<LPCWSTR>(strUrl), m_iSupportKind);
    return strUrl;
}
