// The printer's status window: one modeless dialog (template 102) per printer and process, run
// by PrStartView on the host's thread. It hands a request over to a status window of the
// printer that already runs, or starts the status thread, three command channels, the
// progress meter and the watchdog, and keeps its view current with every status and job
// report. The layout follows the condition table.
#pragma once
#include <windows.h>
#include <memory>

#include "CBaseDlg.h"
#include "CDrakCheckDlg.h"
#include "CDetailTqStatus.h"
#include "CDialogView.h"
#include "CInkOrderReminder.h"
#include "CModuleOwner.h"
#include "CPrinterStatus.h"
#include "CProgressInfo.h"
#include "CProgressMeter.h"
#include "CStatusInfo.h"
#include "CTqCmdChnl.h"
#include "CWatchDog.h"
#include "CWavResource.h"
#include "GdiObjects.h"
#include "PrinterCommands.h"
#include "TsInfo.h"

// Periods the tests shorten.
struct DetailTimings {
    DWORD dwWatchdogSecondMs = 1000;  // one second of the watchdog's period
    UINT uTipTickMs = 3000;           // the tip timer
    ProgressPauses progress = {};     // the progress meter's worker
    DrakCheckPauses drak = {};        // the in-job cartridge check's workers
    StatusThreadPauses status = {};   // the status thread's first pause and its cycle (a poll second)
};

class CDetail : public CBaseDlg {
public:
    static constexpr int kWatchdogPeriod = 45;
    static constexpr UINT kHandOverTimeoutMs = 5000;

    explicit CDetail(const DetailTimings& timings = {});
    ~CDetail() override;

    int Run() override { return RunModeless(); }
    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

    // Runs the window: 2 when it ends by itself or cannot run, 1 when the user closes it
    // with the main button.
    int DoModal(LPCWSTR lpszPrinterName, LPCWSTR lpszPortName, LPCWSTR lpszModelID, LPCWSTR lpszProfile,
                int iDialogType, const BYTE* pJobRecord, UINT cbJobRecord, HMODULE hResource);

    // The status path (a thread result or the watchdog's call).
    void UpdateStatus(int iCallReason, int iStatusResult);
    int CheckDialogCondition(const CPrinterStatus* pStatus);
    int IsNotifyStatus(const CPrinterStatus* pStatus, BOOL* pbSound, int* piRealStatusNo) const;
    BOOL SetSoundStatus(const CPrinterStatus* pStatus);
    BOOL SetCommonMessages();
    void SetWindowPosition();

    // For the tests and the view's owner.
    const CPrinterStatus* GetPrinterStatus() const { return m_pPrinterStatus.get(); }
    CDialogView& GetView() { return m_View; }
    CProgressMeter& GetProgressMeter() { return m_ProgressMeter; }
    CProgressInfo& GetProgressInfo() { return m_ProgressInfo; }
    CWatchDog& GetWatchDog() { return m_WatchDog; }
    BOOL IsPopup() const { return m_bPopup; }
    void SetPopup(BOOL bPopup) { m_bPopup = bPopup; }
    BOOL IsFirstStatus() const { return m_bFirstStatus; }
    BOOL IsHandedOver() const { return m_bHandedOver; }
    int GetLastSoundStatus() const { return m_iLastSoundStatus; }
    const CDetailTqStatus* GetStatusThread() const { return m_pStatusThread.get(); }
    CTqCmdChnl* GetCommandChannel() const { return m_pCmdChannel.get(); }
    int GetLocalPeriod() const { return m_iLocalPeriod; }
    int GetNetworkPeriod() const { return m_iNetworkPeriod; }
    const CWavResource* GetSoundModule() const { return m_pWavResource.get(); }
    const CWStr& GetSupportUrl() const { return m_strSupportURL; }
    int GetSupportKind() const { return m_iSupportKind; }
    BOOL IsShowingCompletion() const { return m_bCompletionShown; }
    HWND GetWaitDialog() const { return m_hWaitDialog; }

private:
    using Handler = INT_PTR (CDetail::*)(WPARAM wParam, LPARAM lParam);
    // What a message gets once the end has begun (kMessageMap says it for each message).
    enum class AtEnd {
        Dropped,  // answered as handled, and nothing is done
        Handled,  // its handler runs
        Refused,  // a request of a second start: refused (AnswerRequest)
    };
    struct MessageEntry {
        UINT uMsg;
        Handler pfnHandler;
        AtEnd atEnd = AtEnd::Dropped;
    };
    static const MessageEntry kMessageMap[];
    struct CommandEntry {
        UINT uId;
        void (CDetail::*pfnHandler)();
    };
    static const CommandEntry kCommandMap[];

    // Life (CDetail.cpp). The window is starting until OnInitDialog has run, then running. An end
    // is asked by EndWindow (the first one's code stands), or comes with a loop's end that nobody
    // asked for (OnUnaskedEnd). An end asked while the start runs or a job-time dialog is open
    // waits for the start's end, or for the wait handling once it has carried out the user's
    // answer; then TakeDown stops everything, once, and the window is down. Only SetLife moves
    // the life, along the moves that kLifeMoves allows.
    enum class Life { Starting, Running, EndAsked, TakingDown, Down };
    struct LifeMove {
        Life from;
        Life to;
    };
    static const LifeMove kLifeMoves[];
    void SetLife(Life next);
    // The ending flag: an end was asked, or the end procedure runs or has run.
    bool IsEnding() const { return m_life >= Life::EndAsked; }
    BOOL OnInitDialog();
    // The start's steps; FALSE when the window is to end (also when an end was asked meanwhile).
    BOOL Start();
    // Ends the window (bStopMeter: its progress meter's worker first): asks the end, takes the
    // window down unless the start or a job-time dialog holds the end, and ends the loops. A later
    // request adds only the meter's stop.
    void EndWindow(int iCode, BOOL bStopMeter = FALSE);
    // Takes the window down when an end was asked and nothing holds it any more.
    void TakeDownIfEndAsked();
    // The end procedure with the meter's stop, run once whatever asks for it again meanwhile.
    void TakeDown();
    // The loop ended without EndWindow (a loop around it ends, or a WM_QUIT that no loop asked
    // for came): the window is taken down all the same.
    void OnUnaskedEnd() override;
    void EndProc();
    // What became of a request for a printer whose status window already runs.
    enum class HandOverResult { RunOwn, End, Refused };
    // Checks the printer's slot and hands the request over; TRUE when the window is to end. A
    // request that the other window did not take is offered again after a new check, which then
    // finds the slot free once that window has ended.
    BOOL CheckAndHandOver();
    HandOverResult HandOver(int iCheckResult, HWND hOther);
    // Answers a second start's request (the popup, the detail layout or a job record), whose
    // sender reads the result: taken (TRUE) after pfnTake has run, or refused (FALSE) by an ending
    // window, which frees its slot first so that the sender can run a window of its own.
    INT_PTR AnswerRequest(Handler pfnTake, WPARAM wParam, LPARAM lParam);
    // Gives up the printer's slot in the shared map, once, unless the request was handed over.
    void ReleaseMapSlot();
    BOOL InitTqapiObject(LPCWSTR lpszPrinterName, LPCWSTR lpszPortName);
    void SetUpSystemMenu();
    void SetFirstLayout();
    void ReadPollingPeriods();
    BOOL StartThreads();
    void OnSize(UINT uType);
    void OnClose();
    void OnTimer(UINT_PTR uId);
    LPCWSTR TargetName() const { return m_bUsePort ? m_strPortName : m_strPrinterName; }

    // Message handlers (one per message).
    INT_PTR OnCommandMsg(WPARAM wParam, LPARAM lParam);
    INT_PTR OnMoveMsg(WPARAM wParam, LPARAM lParam);
    INT_PTR OnSizeMsg(WPARAM wParam, LPARAM lParam);
    INT_PTR OnActivateMsg(WPARAM wParam, LPARAM lParam);
    INT_PTR OnCloseMsg(WPARAM wParam, LPARAM lParam);
    INT_PTR OnEndSessionMsg(WPARAM wParam, LPARAM lParam);
    INT_PTR OnPowerBroadcastMsg(WPARAM wParam, LPARAM lParam);
    INT_PTR OnDrawItemMsg(WPARAM wParam, LPARAM lParam);
    INT_PTR OnWindowPosChangingMsg(WPARAM wParam, LPARAM lParam);
    INT_PTR OnMovingMsg(WPARAM wParam, LPARAM lParam);
    INT_PTR OnEnterSizeMoveMsg(WPARAM wParam, LPARAM lParam);
    INT_PTR OnExitSizeMoveMsg(WPARAM wParam, LPARAM lParam);
    INT_PTR OnQueryNewPaletteMsg(WPARAM wParam, LPARAM lParam);
    INT_PTR OnCopyDataMsg(WPARAM wParam, LPARAM lParam);
    INT_PTR OnSysCommandMsg(WPARAM wParam, LPARAM lParam);
    INT_PTR OnTimerMsg(WPARAM wParam, LPARAM lParam);
    INT_PTR OnCtlColorDlgMsg(WPARAM wParam, LPARAM lParam);
    INT_PTR OnCtlColorStaticMsg(WPARAM wParam, LPARAM lParam);
    INT_PTR OnUserAddJobMsg(WPARAM wParam, LPARAM lParam);
    INT_PTR OnUserDetailMsg(WPARAM wParam, LPARAM lParam);
    INT_PTR OnUserShowPopupMsg(WPARAM wParam, LPARAM lParam);
    INT_PTR OnUserUpdateStatusMsg(WPARAM wParam, LPARAM lParam);
    INT_PTR OnSetWaitDlgMsg(WPARAM wParam, LPARAM lParam);
    INT_PTR OnTqSendRevMsg(WPARAM wParam, LPARAM lParam);
    INT_PTR OnProgressStatusMsg(WPARAM wParam, LPARAM lParam);
    INT_PTR OnProgressWaitMsg(WPARAM wParam, LPARAM lParam);
    INT_PTR OnResultDeviceIdMsg(WPARAM wParam, LPARAM lParam);
    INT_PTR OnResultStChannelMsg(WPARAM wParam, LPARAM lParam);
    INT_PTR OnResultStatusMsg(WPARAM wParam, LPARAM lParam);

    // Status flow (CDetailStatus.cpp).
    // A negative verdict of the status thread (device ID or channel): common messages once.
    void OnThreadVerdict(int iCallReason, int iVerdict);
    void StatusProc(int iCallReason, int iStatusResult);
    int GetStatus(int iStatusResult);
    int FailurePath(int iCode);
    BOOL SetDefStatus();
    void MakeStatus(int iStatusNo);
    int FallbackStatusNo() const;
    void ReadStatusErrorSwitch();
    // The job part of the condition and, from the status's notification setting, its status part.
    DWORD ConditionWord(int iNotify);

    // Commands (CDetailCommands.cpp).
    void OnOK();
    void OnSubBtn();
    // Cancels the queued jobs that the meter lists (the printer is offline).
    void CancelOfflineJobs();
    void OnPrnStopBtn();
    void OnPrnPauseBtn();
    void OnTroubleShootBtn();
    void RunTroubleUtility(const TsInfo& info);
    void OnSupportBtn();
    void OnTipBtn();
    void OnTipHelpBtn();
    void OnDrakInfoBtn();
    void ShowServiceCallError();
    void OnBuyInkLink();
    void OnSysCommand(WPARAM wCommand);
    void OnTqSendRev(int hChannel, int iCount);
    // Flags of CStatusMessageView::EnableItem for the main and sub buttons.
    static constexpr UINT kButtonsOff = 0xFE;  // shown, disabled while a command is under way
    static constexpr UINT kButtonsOn = 0xFF;
    void EnableCommandButtons(UINT uFlags);
    // Reason given to the progress library when the window cancels a job.
    static constexpr DWORD kCancelReason = 0x10000;
    // Cancels the job the window shows, whose completion is then not shown.
    void CancelShownJob();
    // Queues a printer command on the command channel.
    void SendCommand(const PrinterCommand5& command);
    CWStr GetSupportURL();

    // Jobs (CDetailJobs.cpp).
    // A job record of cbDelivered bytes (another window's WM_COPYDATA, or the own one).
    void OnCopyData(const BYTE* pRecord, DWORD cbDelivered);
    void OnUserDetail();
    // A progress report: source 0 the meter's, 1 the progress timer's, 2 the end of the wait
    // handling's.
    void OnProgressIFStatus(WPARAM wSource);
    void OnProgressIFWait(DWORD dwJobId);
    // The dialog of one wait reason; its result (1 go on, 2 stop or ended). *pbReturn is set
    // when the wait handling must return at once and leave the reason pending.
    int RunWaitDialog(DWORD dwReason, DWORD dwJobId, BOOL* pbReturn);
    int ProgressTimer();
    void CancelPrintingData(int iLayout);
    void ShowCompletedJob();

    // Ink reminders (CDetailInkReminders.cpp).
    void PopupInkOrder();
    void PopupInkMonitor();
    void CheckInkOrderKey();
    void SetBuyInkLinkText();
    void ResetInkOrderReminder();

    const DetailTimings m_Timings;
    HWND m_hHelpWindow = nullptr;
    Life m_life = Life::Starting;
    int m_iWaitDialogs = 0;  // job-time dialogs running inside the window's loop: they hold an end
    BOOL m_bStopMeterAtEnd = FALSE;
    CStatusInfo m_StatusInfo;
    std::unique_ptr<CPrinterStatus> m_pPrinterStatus;
    CDialogView m_View;
    std::unique_ptr<CDetailTqStatus> m_pStatusThread;
    std::unique_ptr<CTqCmdChnl> m_pCmdChannel;
    std::unique_ptr<CTqCmdChnl> m_pChipRemainChannel;
    std::unique_ptr<CTqCmdChnl> m_pResetChannel;
    BOOL m_bPopupPosition = FALSE;
    BOOL m_bPopup = FALSE;
    BOOL m_bMoving = FALSE;
    UINT_PTR m_hWaitTimer = 0;
    DWORD m_dwSavedWaitJob = 0;
    HWND m_hWaitDialog = nullptr;
    CProgressMeter m_ProgressMeter;
    CProgressInfo m_ProgressInfo;
    BOOL m_bCompletionShown = FALSE;
    BOOL m_bShowCompletion = TRUE;
    CWStr m_strSupportURL;
    int m_iSupportKind = 0;
    CWatchDog m_WatchDog;
    HMODULE m_hResource = nullptr;
    int m_iDialogType = 2;
    const BYTE* m_pJobRecord = nullptr;
    UINT m_cbJobRecord = 0;
    BOOL m_bUseProgressTimer = FALSE;
    UINT_PTR m_uProgressTimer = 0;
    BOOL m_TimerFlag = FALSE;
    CWStr m_strMonitoringKey;
    BOOL m_bUsePort = FALSE;
    CWStr m_strPrinterName;
    CWStr m_strModelID;
    CWStr m_strPortName;
    CWStr m_strProfile;
    std::unique_ptr<CWavResource> m_pWavResource;
    int m_iLastSoundStatus = -1;
    int m_iStatusErrorSwitch = -1;
    BOOL m_bCommonMessagesShown = FALSE;
    UINT_PTR m_uFirstStatusTimer = 0;
    BOOL m_bFirstStatus = TRUE;
    BOOL m_bDispWaitDlg = FALSE;
    BOOL m_bTroubleshooting = FALSE;
    DWORD m_dwLastJobId = 0;
    CBrush m_LinkBrush;
    BOOL m_bHandedOver = FALSE;
    BOOL m_bMapReleased = FALSE;
    CInkOrderReminder m_InkOrderReminder;
    int m_iLocalPeriod = CDetailTqStatus::kDefaultLocalPeriod;
    int m_iNetworkPeriod = CDetailTqStatus::kDefaultNetworkPeriod;
};
