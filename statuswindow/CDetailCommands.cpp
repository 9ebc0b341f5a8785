// What the status window does for the user's commands: the main and sub buttons with their
// printer commands, the job buttons, troubleshooting, support, tips, the buy-ink links, the
// version dialog of the system menu and the replies of the command channels.
#include <windows.h>
#include <shellapi.h>

#include <cstring>
#include <vector>

#include "BuyNowLinks.h"
#include "CDetail.h"
#include "CDrvSettingDll.h"
#include "CInkOrder.h"
#include "CModuleOwner.h"
#include "CRegistryKey.h"
#include "CTraceLog.h"
#include "CTroubleShootDlg.h"
#include "CVersionDlg.h"
#include "ModuleState.h"
#include "OfflineJobCancel.h"
#include "RtlMessageBox.h"
#include "StatusTables.h"
#include "StatusWindowDefs.h"
#include "SystemCalls.h"
#include "SystemHelpers.h"
#include "TipHelpTopic.h"

namespace {

// Resources of the support button and of the service-call message.
enum : UINT {
    IDS_SUPPORT_FAILED = 1225,
    IDS_SUPPORT_CAPTION = 1609,
    IDS_SUPPORT_QUESTION = 1610,
    IDS_SUPPORT_QUESTION_CAPTION = 1611,
};

// The entry points of the driver's utility library by troubleshooting type.
using PFN_UtilityCall = int(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR);
using PFN_UtilityIndexCall = int(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, WORD);

// The result is a narrow string because exported functions are looked up by ANSI name. A type
// without an entry point gives null, which RunTroubleUtility takes as nothing to run; the URL and
// text types never get here, since OnTroubleShootBtn handles them itself.
LPCSTR UtilityEntry(DWORD dwType) {
    switch (dwType) {
    case TROUBLESHOOT_TYPE_SETUP: return "UtSetupfromKlvW";
    case TROUBLESHOOT_TYPE_UTILITY: return "UtInkReplacementW";
    case TROUBLESHOOT_TYPE_PAPERJAM: return "WndMethodPaperJamW";
    case TROUBLESHOOT_TYPE_WINDOW: return "WndInkReplacementW";
    default: return nullptr;
    }
}

// The HTML Help command that opens a topic by its context number, the counterpart of HELP_CONTEXT
// for WinHelp.
constexpr UINT kHhHelpContext = 0x000F;

}  // namespace

// A handler that sends a printer command switches the buttons off first, and OnTqSendRev switches
// them on again when a matching reply arrives. A handler that sends nothing must switch them on
// itself, as the offline cancel in OnSubBtn does.
void CDetail::EnableCommandButtons(UINT uFlags) {
    // A button the current status row does not have stays hidden.
    if (m_View.GetSubButtonId() != 0) m_View.m_StatusMessage.EnableItem(IDC_SUB_BTN, uFlags);
    if (m_View.GetMainButtonId() != 0) m_View.m_StatusMessage.EnableItem(IDC_MAIN_BTN, uFlags);
}

// Without a command channel the command is dropped and the caller is not told.
void CDetail::SendCommand(const PrinterCommand5& command) {
    if (m_pCmdChannel) m_pCmdChannel->AddSendRequest(command.data(), static_cast<int>(command.size()));
}

void CDetail::OnOK() {
    CTraceLog log(L"CDetail::OnOK");
    const BOOL bPopupLayout = m_View.GetDialogType() == KLV_DLGTYPE_POPUP;
    switch (m_View.GetMainButtonId()) {
    case IDS_STOP:
        EnableCommandButtons(kButtonsOff);
        if (bPopupLayout) CancelShownJob();
        break;
    case IDS_DISCHARGE_PAPER:
        EnableCommandButtons(kButtonsOff);
        SendCommand(kCommandPrintJob);
        break;
    case IDS_INK_CANCEL:
    case IDS_INK_STOPRESET:
        EnableCommandButtons(kButtonsOff);
        SendCommand(kCommandReset);
        if (bPopupLayout) CancelShownJob();
        break;
    default:
        // The window must outlive the click while jobs are listed or the help window opened by
        // OnTipHelpBtn exists, so it only changes its layout. IsWindow is needed because the
        // stored handle is not cleared when the user closes the help.
        if (m_ProgressMeter.GetJobCount() > 0 || (m_hHelpWindow && IsWindow(m_hHelpWindow))) {
            m_bPopup = TRUE;
            m_View.ChangeDialogType(KLV_DLGTYPE_HIDEPROGRESS);
        } else {
            // The code 1 becomes DoModal's result and tells the host that the user closed the
            // window.
            EndWindow(1);
        }
        break;
    }
}

void CDetail::OnSubBtn() {
    CTraceLog log(L"CDetail::OnSubBtn");
    switch (m_View.GetSubButtonId()) {
    case IDS_DISCHARGE_PAPER:
        EnableCommandButtons(kButtonsOff);
        SendCommand(kCommandPrintJob);
        break;
    case IDS_INK_RETURN:
        EnableCommandButtons(kButtonsOff);
        SendCommand(kCommandPrintEnd);
        break;
    case IDS_INK_OFFLINE_CANCEL:
        EnableCommandButtons(kButtonsOff);
        CancelOfflineJobs();
        // This cancel works on the listed jobs and sends nothing over the command channel, so no
        // reply would switch the buttons on again.
        EnableCommandButtons(kButtonsOn);
        break;
    default: break;
    }
}

void CDetail::CancelOfflineJobs() { CancelListedJobs(m_strPrinterName, m_ProgressMeter); }

// A click while the cartridge dialog is open does nothing, so there is one such dialog at a time.
void CDetail::OnDrakInfoBtn() {
    // The status's cartridge codes reach the open dialog with the next status read.
    if (!m_View.IsInkInfoOpen()) m_View.RunInkInfo(m_strProfile, m_strPrinterName);
}

void CDetail::OnPrnStopBtn() {
    m_View.DisableStopButton();
    m_View.DisablePauseButton();
    CancelShownJob();
}

void CDetail::CancelShownJob() {
    // Cleared before the cancel goes out, so that a progress report caused by the cancel already
    // finds it cleared.
    m_bShowCompletion = FALSE;
    ProgressData data{};
    m_ProgressInfo.GetProgressData(&data);
    m_ProgressMeter.CancelJob(data.dwJobId, kCancelReason);
}

void CDetail::OnPrnPauseBtn() {
    // Disabled before the command is given, so that a quick second click cannot send another one
    // for the same job.
    m_View.DisablePauseButton();
    ProgressData data{};
    m_ProgressInfo.GetProgressData(&data);
    m_ProgressMeter.SetJobCommand(data.dwJobId, (data.dwJobStatus & 0x10) ? ZVM_COMMAND_RESUME : ZVM_COMMAND_PAUSE);
}

void CDetail::RunTroubleUtility(const TsInfo& info) {
    LPCSTR lpszEntry = UtilityEntry(info.dwType);
    CModuleOwner utility(pBaseInfo->UtilityDllName);
    if (!lpszEntry || !utility.IsLoaded()) return;
    const CBaseInfo& pi = *pBaseInfo;
    // This entry point takes a fifth argument, the replacement index. The type that picks the name
    // in UtilityEntry must also pick the matching function type here, because a WINAPI call with
    // the wrong number of arguments corrupts the stack in a 32-bit process.
    if (info.dwType == TROUBLESHOOT_TYPE_WINDOW) {
        if (auto pfn = utility.Proc<PFN_UtilityIndexCall>(lpszEntry)) {
            pfn(pi.PrinterName, pi.DriverName, pi.PortName, pi.ModelID, info.wReplaceIndex);
        }
    } else if (auto pfn = utility.Proc<PFN_UtilityCall>(lpszEntry)) {
        pfn(pi.PrinterName, pi.DriverName, pi.PortName, pi.ModelID);
    }
}

void CDetail::OnTroubleShootBtn() {
    CTraceLog log(L"CDetail::OnTroubleShootBtn");
    TsInfo info;
    // Leaves before any flag is changed, so this path has nothing to restore.
    if (!m_pPrinterStatus || m_pPrinterStatus->GetTroubleInfo(&info) == TROUBLESHOOT_TYPE_NONE) return;
    log.Print(L"type %lu\n", info.dwType);
    // Status results are dropped meanwhile, and the condition table neither closes nor hides
    // the window while the popup flag is cleared.
    m_bTroubleshooting = TRUE;
    const BOOL bPopup = m_bPopup;
    m_bPopup = FALSE;
    // Every case has to leave through the end of the switch. A return inside it would skip the
    // lines that restore both flags, and status results would then stay ignored.
    switch (info.dwType) {
    // ShellExecuteW does not wait for the browser, so for this type the flags are restored almost
    // at once.
    case TROUBLESHOOT_TYPE_URL: ShellExecuteW(m_hWnd, nullptr, info.strText, nullptr, nullptr, SW_SHOWNORMAL); break;
    case TROUBLESHOOT_TYPE_TEXT: {
        CTroubleShootDlg dialog(m_hWnd);
        dialog.DoModal(info.hResource);
        break;
    }
    default: RunTroubleUtility(info); break;
    }
    m_bPopup = bPopup;
    m_bTroubleshooting = FALSE;
    // Posted, so that it is handled after this handler has returned. It makes the window catch up
    // with the status results dropped meanwhile.
    PostMessageW(m_hWnd, WM_RESULT_TQSTATUS, 1, 0);
}

void CDetail::OnSupportBtn() {
    CTraceLog log(L"CDetail::OnSupportBtn");
    const int iSupportDialog = static_cast<int>(GetPrivateProfileIntW(m_strModelID, L"SupportDialog", 0, m_strProfile));
    // The question appears only when the model's profile section sets SupportDialog to 1 and the
    // target is a web address (kind 2). A missing entry reads as 0, and the target then opens
    // without a question.
    if (iSupportDialog == 1 && m_iSupportKind == 2 &&
        RtlMessageBox(m_hWnd, LoadText(IDS_SUPPORT_QUESTION), LoadText(IDS_SUPPORT_QUESTION_CAPTION),
                      MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return;
    }
    const auto result =
        reinterpret_cast<INT_PTR>(ShellExecuteW(m_hWnd, nullptr, m_strSupportURL, nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports success with a value above 32; values up to 32 are error codes.
    if (result > 32) return;
    log.Print(L"cannot open [%s]: %Id\n", static_cast<LPCWSTR>(m_strSupportURL), result);
    // The digit at the end of the message tells the two sources apart: 3 for a support file (kind
    // 1), 4 otherwise.
    const CWStr strText = LoadText(IDS_SUPPORT_FAILED) + (m_iSupportKind == 1 ? L" 3" : L" 4");
    RtlMessageBox(m_hWnd, strText, LoadText(IDS_SUPPORT_CAPTION), MB_OK);
}

// Looks for a local support file first and for a web address second, and records in m_iSupportKind
// which one was found; OnSupportBtn relies on that kind. When neither exists the result is empty
// and the kind keeps its earlier value, which is 0 at the start.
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
            // A path whose file is missing counts as not found, so the search goes on with the
            // next subkey.
            if (bFile && !str.IsEmpty() && !IsFileExist(str)) return CWStr();
            return str;
        };
        CRegistryKey parent(HKEY_LOCAL_MACHINE, strKey, FALSE, KEY_READ);
        if (!parent.IsOpen()) parent.OpenHklm32(strKey);
        if (!parent.IsOpen()) return CWStr();
        // The subkey E has priority. The others are tried in the order of enumeration until one
        // gives a non-empty value or EnumKey returns an empty name.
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

void CDetail::OnTipBtn() {
    CTipView& tips = m_View.m_Tips;
    const BOOL bOn = !tips.IsTipsOn();
    tips.SetTipsOn(bOn);
    m_View.ChangeDialogSize();
    CRegistryKey key(HKEY_CURRENT_USER, pBaseInfo->CurrentUserKey, FALSE, KEY_ALL_ACCESS);
    if (key.IsOpen()) key.SetDWORD(L"DisplayTips", bOn);
    // The height of the work area of the primary monitor: a full-screen client area plus the
    // caption.
    const int H = GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION);
    RECT rc{};
    GetWindowRect(m_hWnd, &rc);
    const int iHeight = m_View.GetHeight();
    // Showing the tips can push the lower edge off the screen, so the window is moved up just far
    // enough. With H 1040, height 600 and top 500 the edge would be at 1100, so the top becomes
    // 440. A window taller than H is put at 0, which keeps its caption reachable.
    if (rc.top + iHeight > H || H - iHeight < 0) {
        const int y = H - iHeight < 0 ? 0 : H - iHeight;
        SetWindowPos(m_hWnd, nullptr, rc.left, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CDetail::OnTipHelpBtn() {
    CTraceLog log(L"CDetail::OnTipHelpBtn");
    const TipEntry* pTip = m_View.m_Tips.CurrentTip();
    if (!pTip) return;
    const int iTopic = ParseHelpTopic(LoadText(pTip->uHelpId));
    if (iTopic < 0) return;
    const CBaseInfo& pi = *pBaseInfo;
    CDrvSettingDll settings(pi.DriverName, pi.ModelID, pi.PrinterName, pi.PortName);
    const CWStr strHelpFile = settings.GetHelpFile(m_strProfile);
    log.Print(L"help [%s] topic %d\n", static_cast<LPCWSTR>(strHelpFile), iTopic);
    // Only compiled HTML help goes to HTML Help. Other files go to WinHelp, which gives no window
    // handle, so m_hHelpWindow stays as it was and such help does not keep the status window
    // running in OnOK.
    if (!IsChmFile(strHelpFile)) {
        WinHelpW(GetDesktopWindow(), strHelpFile, HELP_CONTEXT, static_cast<ULONG_PTR>(iTopic));
        return;
    }
    m_hHelpWindow = CallHtmlHelp(GetDesktopWindow(), strHelpFile, kHhHelpContext, static_cast<DWORD_PTR>(iTopic));
}

void CDetail::ShowServiceCallError() {
    CRegistryKey key(HKEY_CURRENT_USER, L"Software\\Zorva\\KLV3\\KLVData", FALSE, KEY_READ);
    if (!key.IsOpen()) return;
    const CWStr strText = key.QueryString(TargetName());
    // Text of up to 260 characters (MAX_PATH) is shown; longer text is ignored, not cut.
    if (strText.IsEmpty() || strText.GetLength() > MAX_PATH) return;
    RtlMessageBox(m_hWnd, strText, L"Service Call Error!", MB_ICONINFORMATION);
}

void CDetail::OnBuyInkLink() {
    CTraceLog log(L"CDetail::OnBuyInkLink");
    CInkOrder order;
    if (!order.IsInkTankTypeKnown()) return;
    // Zeroed, so that the link can still be built from defined data before a first status exists.
    PrinterStatusData data{};
    if (m_pPrinterStatus) data = m_pPrinterStatus->GetStatusData();
    CWStr strSuffix;
    CPrinterStatus::GetInkStatusURL(strSuffix, &data);
    OpenBuyNowURL(nullptr, strSuffix);
}

void CDetail::OnSysCommand(WPARAM wCommand) {
    // Windows uses the low four bits of a WM_SYSCOMMAND code internally, so they are masked before
    // the comparison: 0x0013 counts as 0x0010. A menu ID compared this way must therefore have
    // these bits clear.
    if ((wCommand & 0xFFF0) != IDM_VERSION) return;
    CVersionDlg dialog(m_hWnd);
    dialog.Run();
}

// Finds the channel that a reply notification belongs to and takes one reply off its queue.
// Replies of the chip and reset channels are only removed; those of the command channel can also
// switch the buttons on.
void CDetail::OnTqSendRev(int hChannel, int) {
    // Negative handles count as 0 on both sides of the comparison. Several channels may then
    // match, and the first in the order command, chip, reset takes the notification.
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
            // The reply is a counted run of bytes, so its size is checked before six of them are
            // compared, ignoring case. Any other reply is removed and leaves the buttons as they
            // are.
            if (record.Reply.size() >= 6 &&
                (_strnicmp(pText, "pe:01:", 6) == 0 || _strnicmp(pText, "pj:01:", 6) == 0)) {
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
