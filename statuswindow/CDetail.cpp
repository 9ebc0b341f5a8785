/*
 * Runs the printer status window from its start to its take-down. DoModal stores the target, opens
 * the window and stays in its loop; OnInitDialog calls Start, which creates the channels, lays out
 * the view and starts the worker threads near its end. From then on WindowProc routes messages
 * through kMessageMap to handlers that feed the view, the progress meter and the registry. Ends
 * lead through TakeDown, with m_life telling whether one may run yet, and EndProc then stops
 * threads and timers before their objects go.
 */
#include "CDetail.h"

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>

#include "CRegistryKey.h"
#include "CTraceLog.h"
#include "ConditionTable.h"
#include "CInkOrder.h"
#include "DriverPaths.h"
#include "CModelSettings.h"
#include "ModuleState.h"
#include "MonitorTargetKey.h"
#include "RtlMessageBox.h"
#include "SharedPrinterMap.h"
#include "StatusSound.h"
#include "StatusWindowDefs.h"
#include "WindowText.h"

namespace {

constexpr DWORD kAutoClearMask = 0xFFFFFEFA;
// Default for a position value absent from the registry: 0x70000000 is 1879048192, beyond any
// screen width, so SetWindowPosition treats it as off-screen and picks a fallback.
constexpr DWORD kMissingPosition = 0x70000000;
// Both lists end in 0, and StartThreads passes their sizes in bytes with that 0 included: 8 for
// this one, 12 for the reset list.
constexpr DWORD kCommandChannelIds[] = {0x10000005, 0};
constexpr DWORD kResetChannelIds[] = {4, 0x10000005, 0};

// Static controls on the white part of the window.
constexpr int kWhiteStatics[] = {IDC_MAIN_MESSAGE,
                                 IDC_JOB_DOCUMENT,
                                 IDC_SUB_MESSAGE,
                                 IDC_INK_TEXT,
                                 IDC_INK_DETAIL_TEXT,
                                 359,
                                 360,
                                 361,
                                 362,
                                 363,
                                 364,
                                 IDC_INK_REMAIN_TEXT,
                                 IDC_PRN_DOCUMENT,
                                 IDC_PRN_TIME,
                                 IDC_PRN_SHEETS,
                                 IDC_PRN_PAPER,
                                 IDC_TIP_TEXT,
                                 IDC_TROUBLE_ICON,
                                 IDC_TIP_ICON};

}  // namespace

// pModelSettings is read while the members are built, so it has to be set before a CDetail is
// constructed.
CDetail::CDetail(const DetailTimings& timings)
    : m_Timings(timings),
      m_View(pModelSettings->InkColorNum, timings.uTipTickMs),
      m_ProgressMeter(timings.progress),
      m_WatchDog(timings.dwWatchdogSecondMs) {
    m_wTemplateId = IDD_STATUS_WINDOW;
}

CDetail::~CDetail() = default;

// Returns only after the window's loop has ended, with the end code. 2 stands for a missing driver
// key, a negative loop result, a failed start, and also for a close, a suspend or an ending
// session.
int CDetail::DoModal(LPCWSTR lpszPrinterName, LPCWSTR lpszPortName, LPCWSTR lpszModelID, LPCWSTR lpszProfile,
                     int iDialogType, const BYTE* pJobRecord, UINT cbJobRecord, HMODULE hResource) {
    CTraceLog log(L"CDetail::DoModal");
    m_iDialogType = iDialogType;
    m_hResource = hResource;
    m_hModule = hResource;
    // Only a progress start takes a job record, and only one longer than 3 bytes. The pointer is
    // kept without a copy, so the buffer has to last until SetFirstLayout has read it.
    if (iDialogType == KLV_DLGTYPE_PROGRESS && pJobRecord && cbJobRecord > 3) {
        m_pJobRecord = pJobRecord;
        m_cbJobRecord = cbJobRecord;
    }
    m_strPortName = lpszPortName ? lpszPortName : L"";
    m_strModelID = lpszModelID ? lpszModelID : L"";
    m_strPrinterName = lpszPrinterName ? lpszPrinterName : L"";
    m_strProfile = lpszProfile ? lpszProfile : L"";
    // An empty printer name makes the port the target. The flag is set before the key lookup
    // below, which takes it as an argument.
    m_bUsePort = m_strPrinterName.IsEmpty();
    if (!pBaseInfo->CurrentUserKey.IsEmpty()) {
        m_strMonitoringKey = pBaseInfo->CurrentUserKey;
    } else {
        // The buffer starts zeroed, so a lookup that writes nothing leaves an empty key name and
        // not random text.
        WCHAR szKey[MAX_PATH] = {};
        GetTargetPrnKey(TargetName(), m_bUsePort, szKey, MAX_PATH);
        m_strMonitoringKey = szKey;
    }
    // Tested before the meter, the controls and the window are set up, so this return has nothing
    // to undo.
    if (pBaseInfo->KlvDriverKey.IsEmpty()) {
        RtlMessageBox(nullptr, LoadText(IDS_NO_DRIVER_KEY), LoadText(IDS_KLV_CAPTION), MB_ICONEXCLAMATION);
        return 2;
    }
    // Comes before the window, because Start already gives the meter its notice window while the
    // dialog is being initialised.
    m_ProgressMeter.Initialize(m_strPrinterName, m_strPortName);
    CDialogView::RegisterControls(hResource);
    const int iResult = RunModeless();
    CDialogView::UnregisterControls(hResource);
    log.Print(L"exit : DoModal %d\n", iResult);
    return iResult < 0 ? 2 : iResult;
}

// What each message gets once the end has begun. Handled: painting and moving the hidden window,
// the wait dialog's registration and further end notices. Refused: the requests of a second start,
// so that its host runs a window of its own. Everything else is dropped: nothing may start an end,
// show the window or take work then, since the end takes down what the handlers would need, and
// its waits handle the messages that other threads send.
const CDetail::MessageEntry CDetail::kMessageMap[] = {
    {WM_COMMAND, &CDetail::OnCommandMsg},
    {WM_MOVE, &CDetail::OnMoveMsg, AtEnd::Handled},
    {WM_SIZE, &CDetail::OnSizeMsg},
    {WM_ACTIVATE, &CDetail::OnActivateMsg},
    {WM_CLOSE, &CDetail::OnCloseMsg},
    {WM_ENDSESSION, &CDetail::OnEndSessionMsg, AtEnd::Handled},
    {WM_POWERBROADCAST, &CDetail::OnPowerBroadcastMsg, AtEnd::Handled},
    {WM_DRAWITEM, &CDetail::OnDrawItemMsg, AtEnd::Handled},
    {WM_WINDOWPOSCHANGING, &CDetail::OnWindowPosChangingMsg, AtEnd::Handled},
    {WM_MOVING, &CDetail::OnMovingMsg, AtEnd::Handled},
    {WM_ENTERSIZEMOVE, &CDetail::OnEnterSizeMoveMsg, AtEnd::Handled},
    {WM_EXITSIZEMOVE, &CDetail::OnExitSizeMoveMsg, AtEnd::Handled},
    {WM_QUERYNEWPALETTE, &CDetail::OnQueryNewPaletteMsg, AtEnd::Handled},
    {WM_COPYDATA, &CDetail::OnCopyDataMsg, AtEnd::Refused},
    {WM_SYSCOMMAND, &CDetail::OnSysCommandMsg},
    {WM_TIMER, &CDetail::OnTimerMsg},
    {WM_CTLCOLORDLG, &CDetail::OnCtlColorDlgMsg, AtEnd::Handled},
    {WM_CTLCOLORSTATIC, &CDetail::OnCtlColorStaticMsg, AtEnd::Handled},
    {WM_USERADDJOB, &CDetail::OnUserAddJobMsg},
    {WM_USERDETAIL, &CDetail::OnUserDetailMsg, AtEnd::Refused},
    {WM_USERSHOWPOPUP, &CDetail::OnUserShowPopupMsg, AtEnd::Refused},
    {WM_USERUPDATESTATUS, &CDetail::OnUserUpdateStatusMsg},
    {WM_SETWAITDLG, &CDetail::OnSetWaitDlgMsg, AtEnd::Handled},
    {WM_TQSENDREV, &CDetail::OnTqSendRevMsg},
    {WM_PROGRESSIF_STATUS, &CDetail::OnProgressStatusMsg},
    {WM_PROGRESSIF_WAIT, &CDetail::OnProgressWaitMsg},
    {WM_RESULT_TQDEVICEID, &CDetail::OnResultDeviceIdMsg},
    {WM_RESULT_TQSTCHANNEL, &CDetail::OnResultStChannelMsg},
    {WM_RESULT_TQSTATUS, &CDetail::OnResultStatusMsg},
};

// The first entry for a message decides. Refused entries go through AnswerRequest at all times,
// not just during an end. A dropped message returns 1, which marks it as handled, so the dialog's
// default action does not follow either. A message without an entry returns 0 and is left to the
// default handling.
INT_PTR CDetail::WindowProc(HWND, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_INITDIALOG) return OnInitDialog();
    for (const MessageEntry& entry : kMessageMap) {
        if (entry.uMsg != uMsg) continue;
        if (entry.atEnd == AtEnd::Refused) return AnswerRequest(entry.pfnHandler, wParam, lParam);
        if (IsEnding() && entry.atEnd == AtEnd::Dropped) return 1;
        return (this->*entry.pfnHandler)(wParam, lParam);
    }
    return 0;
}

// The window's life: how an end begins (EndWindow, OnUnaskedEnd), what it waits for (the start,
// a job-time dialog: TakeDownIfEndAsked) and when the window is down (TakeDown). Its moves; any
// other is a fault, which SetLife traces and refuses.
const CDetail::LifeMove CDetail::kLifeMoves[] = {
    {Life::Starting, Life::Running},     // the start has run
    {Life::Starting, Life::EndAsked},    // asked during the start, the end waits for the start's end
    {Life::Running, Life::EndAsked},     // an end is asked
    {Life::Running, Life::TakingDown},   // the loop ended without an end asked
    {Life::EndAsked, Life::TakingDown},  // nothing holds the end (no start, no job-time dialog)
    {Life::TakingDown, Life::Down},      // the end procedure has stopped and freed everything
};

// Changes m_life only along a pair listed in kLifeMoves. Staying in place is no listed move, so a
// step from EndAsked to EndAsked is refused as well and the state stays as it was.
void CDetail::SetLife(Life next) {
    const auto allowed = [&](const LifeMove& move) { return move.from == m_life && move.to == next; };
    if (std::none_of(std::begin(kLifeMoves), std::end(kLifeMoves), allowed)) {
        CTraceLog(L"CDetail::SetLife")
            .Print(L"move %d -> %d refused\n", static_cast<int>(m_life), static_cast<int>(next));
        return;
    }
    m_life = next;
}

BOOL CDetail::OnInitDialog() {
    CTraceLog log(L"CDetail::OnInitDialog");
    // An end asked during the start (the hand-over's send and the window's first showing handle
    // messages that other threads send) ends the start, which then starts nothing more.
    const BOOL bStarted = Start();
    // An end asked inside Start has already set EndAsked, so this move is skipped and
    // TakeDownIfEndAsked below does what EndWindow put off. A start that fails by itself goes to
    // Running first; EndWindow(2) then takes it through EndAsked and, with no wait dialog open, on
    // to Down, and the last call finds nothing to do.
    if (m_life == Life::Starting) SetLife(Life::Running);
    if (!bStarted) EndWindow(2);
    TakeDownIfEndAsked();
    return TRUE;
}

void CDetail::EndWindow(int iCode, BOOL bStopMeter) {
    // Noted before the early return, so that a suspend arriving in an end already under way still
    // gets the meter stopped.
    if (bStopMeter) m_bStopMeterAtEnd = TRUE;
    // The first end's code stands; its loops are ending already.
    if (IsEnding()) return;
    // Read before the move, since m_life no longer tells afterwards whether Start is still on the
    // stack. A take-down at that point would free the objects Start is working with.
    const bool bStartRuns = m_life == Life::Starting;
    SetLife(Life::EndAsked);
    if (!bStartRuns) TakeDownIfEndAsked();
    // The loop is told to end even when the take-down has to wait.
    EndModeless(iCode);
}

void CDetail::TakeDownIfEndAsked() {
    // A job-time dialog whose answer the user may have given already holds the end until the
    // wait handling has carried the answer out.
    if (m_life == Life::EndAsked && m_iWaitDialogs == 0) TakeDown();
}

void CDetail::TakeDown() {
    // Once: the take-down's waits handle the messages other threads send, an end notice among them.
    if (m_life >= Life::TakingDown) return;
    SetLife(Life::TakingDown);
    if (m_bStopMeterAtEnd) m_ProgressMeter.Destroy();
    EndProc();
    // A suspend or end of session handled during those waits stops the meter's worker as well
    // (a second stop does nothing).
    if (m_bStopMeterAtEnd) m_ProgressMeter.Destroy();
    SetLife(Life::Down);
}

// For a loop that ended without EndWindow, which takes m_life from Running straight to TakingDown.
// After a normal end m_life is Down already and TakeDown returns at once.
void CDetail::OnUnaskedEnd() { TakeDown(); }

// A non-empty printer name wins over the port: kind 1 goes with the printer, kind 0 with the port,
// and all four objects get the same pair. Only the status object is initialised here and gives the
// result; the threads start later, in StartThreads.
BOOL CDetail::InitTqapiObject(LPCWSTR lpszPrinterName, LPCWSTR lpszPortName) {
    const BOOL bByPrinter = lpszPrinterName && *lpszPrinterName;
    const int nKind = bByPrinter ? 1 : 0;
    LPCWSTR lpszName = bByPrinter ? lpszPrinterName : lpszPortName;
    m_pStatusThread = std::make_unique<CDetailTqStatus>(nKind, lpszName, m_Timings.status);
    m_pCmdChannel = std::make_unique<CTqCmdChnl>(nKind, lpszName, 0);
    m_pChipRemainChannel = std::make_unique<CTqCmdChnl>(nKind, lpszName, 0);
    m_pResetChannel = std::make_unique<CTqCmdChnl>(nKind, lpszName, 0);
    return m_pStatusThread->Initialize(lpszPrinterName, lpszPortName, m_strModelID, lpszName);
}

void CDetail::SetUpSystemMenu() {
    HMENU hMenu = GetSystemMenu(m_hWnd, FALSE);
    if (!hMenu) return;
    const CWStr strVersion = LoadText(IDS_VERSION_MENU);
    if (!strVersion.IsEmpty()) {
        AppendMenuW(hMenu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(hMenu, MF_STRING, IDM_VERSION, strVersion);
    }
    // Without Size and Maximize the size is left to the view; OnMovingMsg holds it during a drag
    // as well.
    DeleteMenu(hMenu, SC_SIZE, MF_BYCOMMAND);
    DeleteMenu(hMenu, SC_MAXIMIZE, MF_BYCOMMAND);
}

// Turns the requested type into the one the window starts with: a popup becomes DETAIL, both
// progress types become HIDEPROGRESS, and other types stay. It also sets m_bPopupPosition, which
// makes SetWindowPosition use the remembered place, so it has to run before that.
void CDetail::SetFirstLayout() {
    switch (m_iDialogType) {
    case KLV_DLGTYPE_POPUP:
        m_bPopupPosition = m_bPopup = TRUE;
        SetDefStatus();
        m_iDialogType = KLV_DLGTYPE_DETAIL;
        break;
    case KLV_DLGTYPE_PROGRESS:
    case KLV_DLGTYPE_HIDEPROGRESS:
        m_bPopupPosition = m_bPopup = TRUE;
        MakeStatus(STATUS_SEARCHING);
        if (m_pJobRecord) OnCopyData(m_pJobRecord, m_cbJobRecord);
        m_iDialogType = KLV_DLGTYPE_HIDEPROGRESS;
        break;
    default:
        m_bPopupPosition = m_bPopup = FALSE;
        MakeStatus(STATUS_SEARCHING);
        break;
    }
}

// Each period comes from the driver definition or else from a default: a string resource for
// local, 30 for network. _wtoi gives 0 for text that does not start with a number. The status
// thread receives the number as it is, while the members keep their earlier value unless it is
// positive.
void CDetail::ReadPollingPeriods() {
    CWStr strLocal = GetDriverDefinition(L"LocalMonitoringTimer", pBaseInfo->DriverName, m_strPrinterName);
    if (strLocal.IsEmpty()) strLocal = LoadText(IDS_LOCAL_PERIOD);
    CWStr strNetwork = GetDriverDefinition(L"NetworkMonitoringTimer", pBaseInfo->DriverName, m_strPrinterName);
    if (strNetwork.IsEmpty()) strNetwork = L"30";
    const int iLocal = _wtoi(strLocal);
    const int iNetwork = _wtoi(strNetwork);
    m_pStatusThread->SetPollPeriods(iLocal, iNetwork);
    if (iLocal > 0) m_iLocalPeriod = iLocal;
    if (iNetwork > 0) m_iNetworkPeriod = iNetwork;
}

// Needs the objects from InitTqapiObject. The threads start one after another and the first
// failure stops the row; those already running are ended by EndProc, which OnInitDialog reaches
// through EndWindow(2).
BOOL CDetail::StartThreads() {
    m_bDispWaitDlg = FALSE;
    if (!m_pStatusThread->StartStatusThread(m_hWnd, nullptr, nullptr)) return FALSE;
    if (!m_pCmdChannel->StartBlockingThread(m_hWnd, kCommandChannelIds, sizeof kCommandChannelIds)) return FALSE;
    if (!m_pChipRemainChannel->StartBlockingThread(m_hWnd, kCommandChannelIds, sizeof kCommandChannelIds)) return FALSE;
    return m_pResetChannel->StartBlockingThread(m_hWnd, kResetChannelIds, sizeof kResetChannelIds) != 0;
}

BOOL CDetail::Start() {
    // A start that was handed over needs no window of its own. IsEnding is asked after the
    // hand-over, which can let an end in, and before any channel object is created.
    if (CheckAndHandOver() || IsEnding() || !InitTqapiObject(m_strPrinterName, m_strPortName)) return FALSE;
    m_bTroubleshooting = FALSE;
    m_WatchDog.ResetCounter();
    m_WatchDog.SetPeriodSecond(kWatchdogPeriod);
    m_WatchDog.Wakeup(TargetName());
    m_pWavResource = std::make_unique<CWavResource>(m_strModelID);
    // Without a loaded resource the pointer goes back to null, which is what EndProc tests before
    // it purges a sound.
    if (!m_pWavResource->IsLoaded()) m_pWavResource.reset();
    SetUpSystemMenu();
    HMODULE hImages = GetBitmapModuleHandle() ? GetBitmapModuleHandle() : m_hResource;
    if (HICON hIcon = LoadIconW(hImages, MAKEINTRESOURCEW(IDI_STATUS_WINDOW))) {
        SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(hIcon));
        SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(hIcon));
    }
    CWStr strCaption;
    GetWindowTextString(m_hWnd, strCaption);
    // The target is added to the caption the window already has: "Status" and "Printer A" give
    // "Status : Printer A".
    SetWindowTextW(m_hWnd, strCaption + L" : " + TargetName());
    m_StatusInfo.Initialize(m_strProfile);
    m_ProgressMeter.SetNoticeWindow(PROGRESS_NOTICE_WINDOW, reinterpret_cast<INT_PTR>(m_hWnd));
    m_ProgressMeter.SetNoticeWindow(PROGRESS_NOTICE_AUTOCLEAR, static_cast<INT_PTR>(kAutoClearMask));
    m_View.Initialize(m_hWnd, m_hResource, ViewNames{m_strProfile, m_strModelID});
    SetFirstLayout();
    m_strSupportURL = GetSupportURL();
    // Two separate conditions: enabled when a class is registered for .HTM, shown when there is a
    // support URL.
    m_View.m_Support.m_bEnableFlag = CRegistryKey(HKEY_CLASSES_ROOT, L".HTM", FALSE, KEY_READ).IsOpen();
    m_View.m_Support.m_bShowFlag = !m_strSupportURL.IsEmpty();
    CheckInkOrderKey();
    SetBuyInkLinkText();
    // The view and the window stay hidden while status, layout and position are set, so no
    // half-built layout appears. The view's flag goes back on just before the final ShowWindow.
    m_View.m_bVisible = FALSE;
    ShowWindow(m_hWnd, SW_HIDE);
    m_View.SetViewStatus(m_pPrinterStatus.get(), m_ProgressInfo);
    SetSoundStatus(m_pPrinterStatus.get());
    // Has to come before SetWindowPosition, which asks the view for its type to choose between
    // corner and centre.
    m_View.ChangeDialogType(m_iDialogType);
    SetWindowPosition();
    m_View.m_bVisible = TRUE;
    ShowWindow(m_hWnd, m_iDialogType == KLV_DLGTYPE_HIDEPROGRESS ? SW_HIDE : SW_SHOW);
    m_View.ShowDialog(0);
    ReadPollingPeriods();
    const int iFirstPeriod = pModelSettings->CommErrDisableTime;
    // A popup qualifies too, since SetFirstLayout has turned it into DETAIL. m_bFirstStatus then
    // stays FALSE until the timer fires once in OnTimer; with a time of 0, or with another type,
    // it is TRUE at once.
    if (m_iDialogType == KLV_DLGTYPE_DETAIL && iFirstPeriod != 0) {
        m_bFirstStatus = FALSE;
        m_uFirstStatusTimer = SetTimer(m_hWnd, IDT_STATUS_FIRST, static_cast<UINT>(iFirstPeriod), nullptr);
    } else {
        m_bFirstStatus = TRUE;
    }
    CInkOrder order;
    // Order levels are initialised only for a known tank type; the disable state is set in either
    // case.
    if (order.IsInkTankTypeKnown()) order.InitOrderLevels(m_strMonitoringKey);
    order.SetDisableState(m_strMonitoringKey);
    // The workers come this late because they post to the window, which by now has its view and
    // its layout.
    if (IsEnding() || !StartThreads()) return FALSE;
    m_LinkBrush.Reset(CreateSolidBrush(RGB(255, 204, 0)));
    return TRUE;
}

void CDetail::SetWindowPosition() {
    RECT rc{};
    GetWindowRect(m_hWnd, &rc);
    if (!m_bPopupPosition) {
        // Centres the window on the primary screen: a width of 400 on a screen of 1920 gives (1920
        // - 400) / 2 = 760.
        const int x = (rc.left + GetSystemMetrics(SM_CXSCREEN) - rc.right) / 2;
        const int y = (rc.top + GetSystemMetrics(SM_CYSCREEN) - rc.bottom) / 2;
        SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    CRegistryKey key(HKEY_CURRENT_USER, m_strMonitoringKey, FALSE, KEY_ALL_ACCESS);
    // Without the key the window stays where it was created.
    if (!key.IsOpen()) return;
    int x = static_cast<int>(key.QueryDWORD(L"PopupPOSX", kMissingPosition));
    int y = static_cast<int>(key.QueryDWORD(L"PopupPOSY", kMissingPosition));
    const int W = GetSystemMetrics(SM_CXFULLSCREEN);
    // SM_CYFULLSCREEN leaves out the height of the caption, so it is added back to get the room
    // for a whole window.
    const int H = GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION);
    const int w = rc.right - rc.left;
    const int h = rc.bottom - rc.top;
    const int iType = m_View.GetDialogType();
    // Progress layouts fall back to the bottom right corner, others to the centre: with W 1920 and
    // w 400, x becomes 1520 or 760.
    const bool bCorner = iType == KLV_DLGTYPE_PROGRESS || iType == KLV_DLGTYPE_HIDEPROGRESS;
    const int xFallback = bCorner ? W - w : (W - w) / 2;
    const int yFallback = bCorner ? H - h : (H - h) / 2;
    bool bReplaced = false;
    // Only a window wholly outside is replaced, and each axis is judged by itself. With w 400, x =
    // -300 stays because 100 columns still show, while x = -500 is replaced.
    if (x > W || x + w < 0) {
        x = xFallback;
        bReplaced = true;
    }
    if (y > H || y + h < 0) {
        y = yFallback;
        bReplaced = true;
    }
    SetWindowPos(m_hWnd, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    // Stores the corrected place for the next start. Negative coordinates survive the cast to
    // DWORD here and the cast back to int above.
    if (bReplaced) {
        key.SetDWORD(L"PopupPOSX", static_cast<DWORD>(x));
        key.SetDWORD(L"PopupPOSY", static_cast<DWORD>(y));
    }
}

// Also runs after a start that failed early, hence the tests for null objects and zero handles.
// The window is hidden before the threads are stopped, so the user does not watch it while those
// waits last.
void CDetail::EndProc() {
    CTraceLog log(L"CDetail::EndProc");
    m_WatchDog.Shutdown();
    m_View.DestroyPanes();
    if (m_View.IsInkInfoOpen()) m_View.CloseInkInfo();
    if (m_hWnd) ShowWindow(m_hWnd, SW_HIDE);
    ReleaseMapSlot();
    pBaseInfo->CloseMapHandle();
    // The sound is purged while its wave resource still exists; the other order could leave a
    // playing sound without its data.
    if (m_pWavResource && m_pWavResource->m_bLastPlayResult) PlayStatusSound(nullptr, nullptr, SND_PURGE);
    m_pWavResource.reset();
    if (m_pStatusThread) {
        // The thread is ended before its channel is closed, so it cannot be using the channel at
        // that moment.
        m_pStatusThread->EndStatusThread(TRUE);
        if (m_pStatusThread->IsChannelOpen()) m_pStatusThread->CloseChannel();
        m_pStatusThread.reset();
    }
    // Each timer is killed and its member zeroed, so a WM_TIMER still under way matches nothing in
    // OnTimer.
    for (UINT_PTR* pTimer : {&m_uProgressTimer, &m_hWaitTimer, &m_uFirstStatusTimer}) {
        if (*pTimer && m_hWnd) KillTimer(m_hWnd, *pTimer);
        *pTimer = 0;
    }
    m_bUseProgressTimer = FALSE;
    // A reset that the user's last answer queued still reaches the printer.
    if (m_pResetChannel) m_pResetChannel->SendQueuedAndEnd();
    for (auto* pChannel : {&m_pCmdChannel, &m_pChipRemainChannel, &m_pResetChannel}) {
        if (!*pChannel) continue;
        (*pChannel)->Shutdown();
        pChannel->reset();
    }
    log.Print(L"exit : EndProc\n");
}

void CDetail::OnSize(UINT uType) {
    HMENU hMenu = GetSystemMenu(m_hWnd, FALSE);
    if (!hMenu) return;
    // A restored window can be minimised only in the PROGRESS layout, and its caption is made
    // anew. A minimised window can only be restored.
    if (uType == SIZE_RESTORED) {
        EnableMenuItem(hMenu, SC_RESTORE, MF_BYCOMMAND | MF_GRAYED);
        EnableMenuItem(hMenu, SC_MINIMIZE,
                       MF_BYCOMMAND | (m_View.GetDialogType() == KLV_DLGTYPE_PROGRESS ? MF_ENABLED : MF_GRAYED));
        SetWindowTextW(m_hWnd, m_View.MakeCaption());
    } else if (uType == SIZE_MINIMIZED) {
        EnableMenuItem(hMenu, SC_RESTORE, MF_BYCOMMAND | MF_ENABLED);
        EnableMenuItem(hMenu, SC_MINIMIZE, MF_BYCOMMAND | MF_GRAYED);
    }
}

// The state of Close in the system menu acts as the switch for WM_CLOSE: with the entry greyed,
// disabled or unreadable, the request does nothing.
void CDetail::OnClose() {
    HMENU hMenu = GetSystemMenu(m_hWnd, FALSE);
    MENUITEMINFOW mii{};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_STATE;
    if (!hMenu || !GetMenuItemInfoW(hMenu, SC_CLOSE, FALSE, &mii)) return;
    if (mii.fState & (MFS_GRAYED | MFS_DISABLED)) return;
    EndWindow(2);
}

void CDetail::OnTimer(UINT_PTR uId) {
    if (uId == m_uFirstStatusTimer && m_uFirstStatusTimer) {
        KillTimer(m_hWnd, m_uFirstStatusTimer);
        m_uFirstStatusTimer = 0;
        m_bFirstStatus = TRUE;
        // Clears the id so that the branches below, which test it first, skip this tick.
        uId = 0;
    }
    // An idle timer's member is 0, so the test of uId keeps a cleared id from matching it.
    if (uId && uId == m_hWaitTimer) {
        // The notice that came during the move, unless a wait dialog has opened since.
        if (m_dwSavedWaitJob) m_ProgressMeter.HandOnWait(m_hWnd);
        KillTimer(m_hWnd, m_hWaitTimer);
        m_hWaitTimer = 0;
        m_dwSavedWaitJob = 0;
    } else if (uId && uId == m_uProgressTimer && !m_TimerFlag) {
        // The timer works once per setting. It is killed and cleared before the report is handled,
        // so a timer set during the handling is not lost, and m_TimerFlag turns away a tick that
        // arrives meanwhile.
        m_TimerFlag = TRUE;
        KillTimer(m_hWnd, m_uProgressTimer);
        m_uProgressTimer = 0;
        m_bUseProgressTimer = FALSE;
        // 1 marks a call from the timer; OnProgressStatusMsg passes 0 for a notice from the meter.
        OnProgressIFStatus(1);
        m_TimerFlag = FALSE;
    }
}

// Print stop and print cancel share one handler, and so do the two ink links.
const CDetail::CommandEntry CDetail::kCommandMap[] = {
    {IDC_MAIN_BTN, &CDetail::OnOK},
    {IDC_SERVICE_CALL_ERROR, &CDetail::ShowServiceCallError},
    {IDC_TROUBLE_SHOOT_BTN, &CDetail::OnTroubleShootBtn},
    {IDC_PRNSTOP_BTN, &CDetail::OnPrnStopBtn},
    {IDC_PRNPAUSE_BTN, &CDetail::OnPrnPauseBtn},
    {IDC_PRNCANCEL_BTN, &CDetail::OnPrnStopBtn},
    {IDC_TIP_BTN, &CDetail::OnTipBtn},
    {IDC_TIP_HELP_BTN, &CDetail::OnTipHelpBtn},
    {IDC_SUB_BTN, &CDetail::OnSubBtn},
    {IDC_SUPPORT_BTN, &CDetail::OnSupportBtn},
    {IDC_BUYINK_LINK, &CDetail::OnBuyInkLink},
    {IDC_PRN_BUYINK, &CDetail::OnBuyInkLink},
    {IDC_DRAKINFO_BTN, &CDetail::OnDrakInfoBtn},
};

INT_PTR CDetail::OnCommandMsg(WPARAM wParam, LPARAM) {
    for (const CommandEntry& entry : kCommandMap) {
        // The low word holds the control's id; the notification code in the high word is ignored.
        // An id without an entry is answered with 1 as well.
        if (entry.uId == LOWORD(wParam)) {
            (this->*entry.pfnHandler)();
            break;
        }
    }
    return 1;
}

INT_PTR CDetail::OnMoveMsg(WPARAM, LPARAM) {
    // Only a window with a remembered position stores its place; SetWindowPosition reads the two
    // values back at the next start.
    if (!m_bPopupPosition) return 0;
    CRegistryKey key(HKEY_CURRENT_USER, m_strMonitoringKey, FALSE, KEY_ALL_ACCESS);
    if (!key.IsOpen()) return 0;
    RECT rc{};
    GetWindowRect(m_hWnd, &rc);
    key.SetDWORD(L"PopupPOSX", static_cast<DWORD>(rc.left));
    key.SetDWORD(L"PopupPOSY", static_cast<DWORD>(rc.top));
    return 0;
}

INT_PTR CDetail::OnSizeMsg(WPARAM wParam, LPARAM) {
    OnSize(static_cast<UINT>(wParam));
    return 1;
}

INT_PTR CDetail::OnActivateMsg(WPARAM wParam, LPARAM) {
    // WA_ACTIVE leaves out activation by a mouse click. While this window is hidden, the
    // foreground is passed on to the registered wait dialog.
    if (LOWORD(wParam) == WA_ACTIVE && m_hWaitDialog && !IsWindowVisible(m_hWnd)) SetForegroundWindow(m_hWaitDialog);
    return 1;
}

INT_PTR CDetail::OnCloseMsg(WPARAM, LPARAM) {
    OnClose();
    return 0;
}

INT_PTR CDetail::OnEndSessionMsg(WPARAM wParam, LPARAM) {
    // A cancelled shutdown keeps the window; an ending session ends it and its loop.
    if (!wParam) return 0;
    EndWindow(2, TRUE);
    return 0;
}

INT_PTR CDetail::OnPowerBroadcastMsg(WPARAM wParam, LPARAM) {
    // Other power events get 1 and leave the window alone; a suspend ends it and stops the meter
    // too.
    if (wParam != PBT_APMSUSPEND) return 1;
    EndWindow(2, TRUE);
    return 0;
}

INT_PTR CDetail::OnDrawItemMsg(WPARAM wParam, LPARAM lParam) {
    m_View.DrawItem(static_cast<UINT>(wParam), reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    return 1;
}

INT_PTR CDetail::OnWindowPosChangingMsg(WPARAM, LPARAM lParam) {
    auto* pPos = reinterpret_cast<WINDOWPOS*>(lParam);
    if (pPos && m_View.GetDialogType() == KLV_DLGTYPE_HIDEPROGRESS) {
        // In the hidden progress layout a request to show becomes a request to hide, so showing
        // the window has no effect until the view's type changes.
        pPos->flags = (pPos->flags & ~SWP_SHOWWINDOW) | SWP_HIDEWINDOW;
    }
    return 0;
}

INT_PTR CDetail::OnMovingMsg(WPARAM, LPARAM lParam) {
    if (auto* pRect = reinterpret_cast<RECT*>(lParam)) {
        // The drag rectangle always gets the view's size, measured from its left top corner: left
        // 100 and width 400 give right 500.
        pRect->right = pRect->left + m_View.GetWidth();
        pRect->bottom = pRect->top + m_View.GetHeight();
    }
    return 1;
}

INT_PTR CDetail::OnEnterSizeMoveMsg(WPARAM, LPARAM) {
    // Set for as long as the user drags the window; WM_EXITSIZEMOVE clears it.
    m_bMoving = TRUE;
    return 1;
}

INT_PTR CDetail::OnExitSizeMoveMsg(WPARAM, LPARAM) {
    m_bMoving = FALSE;
    return 1;
}

INT_PTR CDetail::OnQueryNewPaletteMsg(WPARAM, LPARAM) {
    InvalidateRect(m_hWnd, nullptr, TRUE);
    return 1;
}

INT_PTR CDetail::OnSysCommandMsg(WPARAM wParam, LPARAM) {
    // 0 always, so that the system handles every other system command.
    OnSysCommand(wParam);
    return 0;
}

INT_PTR CDetail::OnTimerMsg(WPARAM wParam, LPARAM) {
    OnTimer(wParam);
    return 0;
}

INT_PTR CDetail::OnCtlColorDlgMsg(WPARAM, LPARAM lParam) {
    // For this message a dialog procedure returns the brush itself; 0 leaves any other window with
    // the default colour.
    return reinterpret_cast<HWND>(lParam) == m_hWnd ? reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH)) : 0;
}

INT_PTR CDetail::OnCtlColorStaticMsg(WPARAM wParam, LPARAM lParam) {
    const int iId = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
    if (iId == IDC_BUYINK_LINK) return reinterpret_cast<INT_PTR>(m_LinkBrush.Get());
    if (std::find(std::begin(kWhiteStatics), std::end(kWhiteStatics), iId) == std::end(kWhiteStatics)) return 0;
    // The text background has to match the brush, or the letters would stand on boxes of another
    // colour.
    SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
    return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
}

INT_PTR CDetail::OnUserAddJobMsg(WPARAM wParam, LPARAM lParam) {
    // The parameters change places: lParam is the first argument and wParam the second.
    m_ProgressMeter.AddPMJob(static_cast<DWORD>(lParam), static_cast<DWORD>(wParam));
    return 1;
}

INT_PTR CDetail::OnUserUpdateStatusMsg(WPARAM wParam, LPARAM lParam) {
    UpdateStatus(static_cast<int>(wParam), static_cast<int>(lParam));
    return 1;
}

INT_PTR CDetail::OnSetWaitDlgMsg(WPARAM, LPARAM lParam) {
    // OnActivateMsg brings this window forward; a null lParam clears it again.
    m_hWaitDialog = reinterpret_cast<HWND>(lParam);
    return 1;
}

INT_PTR CDetail::OnTqSendRevMsg(WPARAM wParam, LPARAM lParam) {
    OnTqSendRev(static_cast<int>(wParam), static_cast<int>(lParam));
    return 1;
}

INT_PTR CDetail::OnProgressStatusMsg(WPARAM, LPARAM) {
    // Any process can post this: only a report the meter posted counts.
    if (m_ProgressMeter.TakeNotice(m_hWnd, WM_PROGRESSIF_STATUS)) OnProgressIFStatus(0);
    return 1;
}

INT_PTR CDetail::OnProgressWaitMsg(WPARAM, LPARAM) {
    // Any process can post this: only a notice the meter posted or had handed on counts, and it
    // stands for the meter's job whatever the message carries.
    if (m_ProgressMeter.TakeNotice(m_hWnd, WM_PROGRESSIF_WAIT)) OnProgressIFWait(m_ProgressMeter.GetRecordJobId());
    return 1;
}
