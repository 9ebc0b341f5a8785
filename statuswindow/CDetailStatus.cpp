// The status window's decision path: from a thread result to the current status object, the
// next layout, the panes and the sound.
#include <windows.h>
#include <mmsystem.h>

#include <optional>
#include <vector>

#include "CDetail.h"
#include "CHklmRegistryKey.h"
#include "CInkOrder.h"
#include "CRegistryKey.h"
#include "CTraceLog.h"
#include "ConditionTable.h"
#include "CModelSettings.h"
#include "ModuleState.h"
#include "MonitorTargetKey.h"
#include "RtlMessageBox.h"
#include "ServicePrintingMap.h"
#include "StatusSound.h"
#include "StatusWindowDefs.h"
#include "StatusWindowState.h"

namespace {

// Turns thread results, which arrive as window messages, into the current status object and then
// into layout, panes and sound. UpdateStatus fixes the order: StatusProc replaces
// m_pPrinterStatus, CheckDialogCondition picks the layout from it, and the panes and sound follow
// unless the layout says close. A reply is read from the registry by GetStatus, while failures and
// verdicts become objects built from a status number alone. m_bFirstStatus and
// m_bCommonMessagesShown carry over between calls and decide which fallback status is shown and
// whether the common messages still appear.
constexpr DWORD kCancelRequest = 1;
// SND_ASYNC returns while the sound is still playing, so the module holding the resource has to
// stay loaded. SND_NODEFAULT keeps a missing sound silent instead of playing the system default.
constexpr DWORD kSoundFlags = SND_RESOURCE | SND_ASYNC | SND_NODEFAULT | SND_NOWAIT;

// These statuses may have their notice setting on and still not count as an error towards the wait
// dialogs. RunWaitDialog exempts the same three numbers, so both places must change together.
BOOL IsUnnotifiedError(int iStatusNo) { return iStatusNo == 20 || iStatusNo == 21 || iStatusNo == 32; }

// The cartridge codes for the cartridge information dialog's icons: none without a parsed reply
// or for the statuses that carry no cartridge information (no channel, communication failures).
const WORD* InkInfoCodes(const CPrinterStatus* pStatus) {
    if (!pStatus || !pStatus->IsValid()) return nullptr;
    const int iStatusNo = pStatus->GetStatusNo();
    if (iStatusNo == STATUS_NO_CHANNEL || iStatusNo == STATUS_COMM_FAILURE || iStatusNo == STATUS_COMM_ERROR) {
        return nullptr;
    }
    // The pointer leads into the status object's own data, so it must be used before
    // m_pPrinterStatus is replaced.
    return pStatus->GetStatusData().wCodeSlots;
}

}  // namespace

void CDetail::OnThreadVerdict(int iCallReason, int iVerdict) {
    if (iVerdict == -1 && !m_bCommonMessagesShown) {
        // Set before the messages are shown: a message box runs its own message loop, and a second
        // -1 verdict arriving in it would otherwise show them again.
        m_bCommonMessagesShown = TRUE;
        // Only an end asked during the messages stops the handling; a window that was already
        // ending still goes on to UpdateStatus.
        const bool bEndingBefore = IsEnding();
        SetCommonMessages();
        // An end asked while a message was shown ends the verdict's handling.
        if (!bEndingBefore && IsEnding()) return;
    }
    UpdateStatus(iCallReason, iVerdict);
}

INT_PTR CDetail::OnResultDeviceIdMsg(WPARAM wParam, LPARAM) {
    OnThreadVerdict(CALL_REASON_DEVICEID, static_cast<int>(wParam));
    return 1;
}

INT_PTR CDetail::OnResultStChannelMsg(WPARAM wParam, LPARAM) {
    OnThreadVerdict(CALL_REASON_STCHANNEL, static_cast<int>(wParam));
    return 1;
}

INT_PTR CDetail::OnResultStatusMsg(WPARAM wParam, LPARAM) {
    if (!m_bTroubleshooting) UpdateStatus(CALL_REASON_STATUS, static_cast<int>(wParam));
    return 1;
}

void CDetail::UpdateStatus(int iCallReason, int iStatusResult) {
    CTraceLog log(L"CDetail::UpdateStatus");
    log.Print(L"reason %d result %d\n", iCallReason, iStatusResult);
    StatusProc(iCallReason, iStatusResult);
    if (CheckDialogCondition(m_pPrinterStatus.get()) != KLV_DLGTYPE_CLOSE) {
        m_View.SetViewStatus(m_pPrinterStatus.get(), m_ProgressInfo);
        SetSoundStatus(m_pPrinterStatus.get());
        return;
    }
    log.Print(L"CDetail::UpdateStatus : close dialog\n");
    // A watchdog call leaves the window open here even when the condition says close, and the
    // panes and sound are not refreshed either.
    if (iCallReason != CALL_REASON_WATCHDOG) EndWindow(2);
}

void CDetail::MakeStatus(int iStatusNo) {
    DWORD dwChannel = CTqApiChannel::EnumStatusChannel(0);
    DWORD dwNetwork = 0;
    if (iStatusNo == STATUS_SEARCHING) {
        // Only the rows without a channel know "searching"; a channel's table would show it
        // as an unknown status.
        dwChannel = 0;
    } else if (m_pStatusThread && m_pStatusThread->IsSelected()) {
        dwChannel = m_pStatusThread->GetSelectedChannelId();
        dwNetwork = m_pStatusThread->GetSelectedMode() & kStatusNetworkFlag;
    }
    // When no object can be created, the previous status stays in place, so callers never lose the
    // current one through this method.
    if (auto pStatus = m_StatusInfo.CreateStatusObject(dwChannel, nullptr, 0, iStatusNo, dwNetwork, FALSE)) {
        m_pPrinterStatus = std::move(pStatus);
    }
}

// The order decides: offline wins over the profile switch, and the switch over the first-status
// flag. An unread switch is -1 and fails the > 0 test, so an online printer that has not yet had
// its first status gives STATUS_SEARCHING.
int CDetail::FallbackStatusNo() const {
    if (CStatusInfo::CheckPrinterOffline(m_strPrinterName) == 1) return STATUS_OFFLINE;
    if (m_iStatusErrorSwitch > 0) return STATUS_COMM_ERROR;
    return m_bFirstStatus ? STATUS_COMM_FAILURE : STATUS_SEARCHING;
}

void CDetail::StatusProc(int iCallReason, int iStatusResult) {
    if (iCallReason == CALL_REASON_WATCHDOG) {
        const CWStr& strMap = m_pStatusThread ? m_pStatusThread->GetMapName() : CWStr();
        if (strMap.IsEmpty() || !IsServicePrinting(strMap)) {
            MakeStatus(STATUS_SEARCHING);
            return;
        }
        // m_pStatusThread cannot be null here, because a null one gives an empty map name and has
        // already returned above.
        const int v = m_pStatusThread->GetComStatusResult();
        if (v == 0) {
            MakeStatus(STATUS_SEARCHING);
            return;
        }
        // The first -1 shows the common messages and then falls to the switch's default, which
        // makes the same fallback status as the early return. The values -2, -3 and -4 pass
        // straight on to their own cases.
        if (v == -1) {
            if (m_bCommonMessagesShown) {
                MakeStatus(FallbackStatusNo());
                return;
            }
            m_bCommonMessagesShown = TRUE;
            SetCommonMessages();
        }
        iStatusResult = v;
    } else if (iCallReason == CALL_REASON_STATUS) {
        GetStatus(iStatusResult);
        return;
    }
    switch (iStatusResult) {
    case -2: MakeStatus(STATUS_NO_CHANNEL); break;
    case -3: MakeStatus(STATUS_COMM_ERROR); break;
    case -4: MakeStatus(STATUS_OFFLINE); break;
    default: MakeStatus(FallbackStatusNo()); break;
    }
}

void CDetail::ReadStatusErrorSwitch() {
    // -1 means not read yet, so the profile is consulted once; a missing entry is stored as 0.
    if (m_iStatusErrorSwitch != -1) return;
    m_iStatusErrorSwitch =
        static_cast<int>(GetPrivateProfileIntW(m_strModelID, L"EnableGetStatusErr", 0, m_strProfile));
}

int CDetail::FailurePath(int iCode) {
    CTraceLog log;
    log.Print(L"error : %d\n", iCode);
    m_WatchDog.IncrementCounter();
    // Codes 0 and -2 keep the status that is shown, while another code, such as the -1 for a
    // missing registry value, replaces it with the fallback. The watchdog counter has moved on in
    // both cases.
    if (iCode == 0 || iCode == -2) return iCode;
    MakeStatus(FallbackStatusNo());
    return iCode;
}

int CDetail::GetStatus(int iStatusResult) {
    CTraceLog log(L"CDetail::GetStatus");
    if (iStatusResult != 1) return FailurePath(iStatusResult);
    CRegistryKey key(HKEY_CURRENT_USER, m_strMonitoringKey, FALSE, KEY_READ);
    if (!key.IsOpen()) return FailurePath(-1);
    // One read: the status thread and other processes write the value meanwhile.
    std::optional<std::vector<BYTE>> reply = key.GetBinary(L"Status");
    if (!reply || reply->empty()) return FailurePath(-1);
    // A missing or zero channel in the registry is replaced by the channel the status thread has
    // selected.
    DWORD dwChannel = key.QueryDWORD(L"Channel", 0);
    if (dwChannel == 0 && m_pStatusThread && m_pStatusThread->IsSelected())
        dwChannel = m_pStatusThread->GetSelectedChannelId();
    m_WatchDog.IncrementCounter();
    ReadStatusErrorSwitch();
    const BOOL bCommand = m_pResetChannel && m_pResetChannel->IsSelected() &&
                          m_pResetChannel->GetSelectedChannelId() == 4 && m_pResetChannel->GetPrintServerType() == 1;
    const DWORD dwNetwork = m_pStatusThread && m_pStatusThread->IsSelected()
                                ? (m_pStatusThread->GetSelectedMode() & kStatusNetworkFlag)
                                : 0;
    auto pStatus = m_StatusInfo.CreateStatusObject(dwChannel, reply->data(), static_cast<int>(reply->size()), 0,
                                                   dwNetwork, bCommand);
    // If the reply gives no object, an object without channel and data is tried; if that fails
    // too, the old status stays.
    if (!pStatus) pStatus = m_StatusInfo.CreateStatusObject(0, nullptr, 0, 0, 0, FALSE);
    if (pStatus) m_pPrinterStatus = std::move(pStatus);
    // The first reply ends the searching phase: from here on FallbackStatusNo gives
    // STATUS_COMM_FAILURE where it gave STATUS_SEARCHING.
    if (!m_bFirstStatus) {
        if (m_uFirstStatusTimer) KillTimer(m_hWnd, m_uFirstStatusTimer);
        m_uFirstStatusTimer = 0;
        m_bFirstStatus = TRUE;
    }
    if (m_pPrinterStatus && m_pPrinterStatus->IsValid() &&
        static_cast<DWORD>(m_pPrinterStatus->GetStatusData().bCancelRequest) == kCancelRequest) {
        log.Print(L"Request DataCancel\n");
        // The layout passed is the one from before this reply, since CheckDialogCondition runs
        // only after GetStatus has returned to UpdateStatus.
        CancelPrintingData(m_View.GetDialogType());
    }
    PopupInkOrder();
    if (m_View.IsInkInfoOpen()) m_View.SetInkInfoIcons(InkInfoCodes(m_pPrinterStatus.get()));
    return 1;
}

BOOL CDetail::SetDefStatus() {
    CTraceLog log(L"CDetail::SetDefStatus");
    int iStatusNo = STATUS_COMM_FAILURE;
    CRegistryKey key(HKEY_CURRENT_USER, m_strMonitoringKey, FALSE, KEY_READ);
    if (key.IsOpen()) {
        if (m_pStatusThread) m_pStatusThread->SetPrinting(TRUE);
        switch (GetComStatus(m_strPrinterName, m_strPortName)) {
        case COMSTATUS_NEW_REPLY: GetStatus(1); return TRUE;
        case COMSTATUS_NO_CHANNEL: iStatusNo = STATUS_NO_CHANNEL; break;
        case COMSTATUS_ERROR: iStatusNo = STATUS_COMM_ERROR; break;
        case COMSTATUS_OFFLINE: iStatusNo = STATUS_OFFLINE; break;
        default:
            iStatusNo = CStatusInfo::CheckPrinterOffline(m_strPrinterName) ? STATUS_OFFLINE : STATUS_COMM_FAILURE;
            break;
        }
    }
    // Unlike MakeStatus, this assigns a null result as well, which is what the test below reports
    // as FALSE.
    m_pPrinterStatus =
        m_StatusInfo.CreateStatusObject(CTqApiChannel::EnumStatusChannel(0), nullptr, 0, iStatusNo, 0, FALSE);
    if (!m_pPrinterStatus) {
        log.Print(L"error : m_pPrinterStatus == NULL\n");
        return FALSE;
    }
    return TRUE;
}

// Combines one job state with one status state. A job in m_ProgressInfo takes precedence over the
// job count: with none shown, two counted and iNotify 1, the result is COND_JOB_WAITING |
// COND_STATUS_ERROR.
DWORD CDetail::ConditionWord(int iNotify) {
    ProgressData data{};
    DWORD dwJob = COND_JOB_READY;
    if (m_ProgressInfo.GetProgressData(&data)) {
        dwJob = COND_JOB_PRINTING;
    } else if (m_ProgressMeter.GetJobCount() > 0) {
        dwJob = COND_JOB_WAITING;
    }
    return dwJob | (iNotify ? COND_STATUS_ERROR : COND_STATUS_NORMAL);
}

int CDetail::CheckDialogCondition(const CPrinterStatus* pStatus) {
    CTraceLog log(L"CDetail::CheckDialogCondition");
    const int iStatusNo = pStatus ? pStatus->GetStatusNo() : 0;
    // The notification setting is read once: the condition and the wait dialog's error both use it.
    const int iNotify = IsNotifyStatus(pStatus, nullptr, nullptr);
    const DWORD dwCondition = ConditionWord(iNotify);
    const ConditionFlags flags{m_bPopup, iStatusNo == StatusWindowState().LastStatusNo,
                               m_hHelpWindow && IsWindow(m_hHelpWindow)};
    const int iRow = FindConditionRow(m_View.GetDialogType(), dwCondition, flags);
    // Without a matching row the present layout is kept.
    const int iNew = iRow >= 0 ? ConditionTable[iRow].iNewType : m_View.GetDialogType();
    log.Print(L"condition 0x%X row %d type %d\n", dwCondition, iRow, iNew);
    // Narrower than the condition word: status 20 with iNotify 1 sets COND_STATUS_ERROR, yet
    // bError stays FALSE, so a wait with reason 4 is still handed on.
    const BOOL bError = iNotify == 1 && !IsUnnotifiedError(iStatusNo);
    if (!m_hWaitDialog) {
        DWORD dwReason = 0;
        if (m_ProgressMeter.GetWaitReason(&dwReason) && dwReason == 4 && !bError) {
            // A job can wait before its first status: the record's job id is read as it stands.
            if (m_ProgressMeter.GetRecordJobId()) {
                m_ProgressMeter.HandOnWait(m_hWnd);
                m_dwSavedWaitJob = 0;
            }
        }
    } else if (bError) {
        SendMessageW(m_hWaitDialog, WM_WAITDLGERROR, 0, 0);
    }
    // Stored only after the flags above have compared it; stored earlier, the status would always
    // look unchanged.
    StatusWindowState().LastStatusNo = iStatusNo;
    if (iNew == KLV_DLGTYPE_CLOSE) {
        // The window closes itself: a reminder the user turned off is offered again.
        CInkOrder().SetDisableState(m_strMonitoringKey);
        return KLV_DLGTYPE_CLOSE;
    }
    if (iNew != m_View.GetDialogType()) {
        // RunWaitDialog may have hidden the window for its prompt, and the popup for these two
        // statuses has to be seen beside it. GetDialogType still returns the old layout here, so a
        // window coming from KLV_DLGTYPE_HIDEPROGRESS stays hidden at this step.
        if (m_hWaitDialog && !IsWindowVisible(m_hWnd) && iNew == KLV_DLGTYPE_POPUP &&
            (iStatusNo == 20 || iStatusNo == 32)) {
            m_View.m_bVisible = TRUE;
            ShowWindow(m_hWnd, m_View.GetDialogType() == KLV_DLGTYPE_HIDEPROGRESS ? SW_HIDE : SW_SHOW);
        }
        m_View.ChangeDialogType(iNew);
        // Leaving for a layout other than the detail one also ends the wait for the first status,
        // just as a reply does in GetStatus.
        if (iNew != KLV_DLGTYPE_DETAIL) {
            if (m_uFirstStatusTimer) KillTimer(m_hWnd, m_uFirstStatusTimer);
            m_uFirstStatusTimer = 0;
            m_bFirstStatus = TRUE;
        }
    }
    return m_View.GetDialogType();
}

int CDetail::IsNotifyStatus(const CPrinterStatus* pStatus, BOOL* pbSound, int* piRealStatusNo) const {
    // A null status returns before the outputs are written, so callers must preset them, as
    // SetSoundStatus does.
    if (!pStatus) return 0;
    BOOL bSound = FALSE, bPopup = FALSE;
    GetNotifySetting(m_strPrinterName, m_strPortName, pStatus->GetSimpleStatusNo(), &bSound, &bPopup);
    if (pbSound) *pbSound = bSound;
    if (piRealStatusNo) *piRealStatusNo = pStatus->GetRealStatusNo();
    return bPopup;
}

BOOL CDetail::SetSoundStatus(const CPrinterStatus* pStatus) {
    CTraceLog log(L"CDetail::SetSoundStatus");
    if (!m_pStatusThread || !m_pStatusThread->IsPrinting() || !m_pWavResource) {
        // Forgetting the last status lets the same one sound again once printing resumes.
        m_iLastSoundStatus = -1;
        return FALSE;
    }
    BOOL bSound = FALSE;
    int iReal = -1;
    IsNotifyStatus(pStatus, &bSound, &iReal);
    if (iReal == m_iLastSoundStatus) return FALSE;
    BOOL bResult = FALSE;
    if (bSound && pStatus && m_pWavResource->IsLoaded()) {
        bResult = PlayStatusSound(MAKEINTRESOURCEW(pStatus->GetSoundId()), m_pWavResource->GetModule(), kSoundFlags);
        m_pWavResource->m_bLastPlayResult = bResult;
    }
    // Recorded even if nothing was played, so a status gets one chance to sound until the real
    // status number changes.
    m_iLastSoundStatus = iReal;
    return bResult;
}

BOOL CDetail::SetCommonMessages() {
    CTraceLog log(L"CDetail::SetCommonMessages");
    CHklmRegistryKey key(L"Software\\Zorva\\KLV3\\KLVCommon");
    if (!key.IsOpen()) return FALSE;
    const DWORD adwValues[] = {key.QueryDWORD(L"RST_FREPLACE"), key.QueryDWORD(L"ERR_TQAPIINUSE"),
                               key.QueryDWORD(L"ERR_OTHERS")};
    key.Close();
    constexpr UINT kTexts[] = {IDS_RST_FREPLACE, IDS_ERR_TQAPIINUSE, IDS_ERR_OTHERS};
    BOOL bNoneShown = TRUE;
    // Values and texts are matched by index, so both arrays must keep the same order. Values 0, 1,
    // 0 show only IDS_ERR_TQAPIINUSE and make the result FALSE, which is also the result when the
    // key does not open.
    for (int i = 0; i < 3; ++i) {
        if (adwValues[i] != 1) continue;
        CWStr strText, strCaption;
        strText.LoadString(kTexts[i]);
        strCaption.LoadString(IDS_KLV_CAPTION);
        RtlMessageBox(m_hWnd, strText, strCaption, MB_OK);
        bNoneShown = FALSE;
    }
    return bNoneShown;
}
