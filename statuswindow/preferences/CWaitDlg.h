// The agent wait dialog (template 111 of the resource library): switches the status agent of
// the bidirectional library on or off and waits, modal over the preferences, until the switch
// has answered or the answer limit has passed. The switch goes through the driver's agent
// control library when the driver names one (CWardelControl), otherwise through the agent
// set-up program "tqapiset.exe", which answers with the message its command line names.
// The user can neither close nor minimize the dialog.
#pragma once
#include <windows.h>

#include "CBaseDlg.h"
#include "CModuleOwner.h"
#include "CWStr.h"
#include "CWardelControl.h"

// Sent by the agent set-up program when it has done its work (parameters not used).
#define WM_TQAPISETUPMESSAGE (WM_USER + 0x0A)

// The dialog's pauses; tests pass short ones.
struct WaitDlgPauses {
    UINT uFirstTickMs = 100;      // from the dialog's start to the switch
    UINT uAnswerLimitMs = 10000;  // how long the dialog waits for the switch's answer
};

class CWaitDlg : public CBaseDlg {
public:
    static constexpr WORD IDD = 111;
    static constexpr int IDC_MESSAGE = 222;
    static constexpr UINT IDS_CAPTION = 1360;
    static constexpr UINT IDS_MESSAGE = 3003;
    static constexpr UINT_PTR kStartTimer = 1;
    static constexpr UINT_PTR kAnswerTimer = 10;
    // Modes of the switch.
    static constexpr int kModeOff = 0;
    static constexpr int kModeOn = 1;

    // Loads the resource library when a path is given and binds the driver's agent control
    // library for the printer when the driver names one.
    CWaitDlg(LPCWSTR lpszDriver, LPCWSTR lpszPrinter, LPCWSTR lpszResourcePath, HWND hOwner,
             const WaitDlgPauses& pauses = {});
    ~CWaitDlg() override = default;
    CWaitDlg(const CWaitDlg&) = delete;
    CWaitDlg& operator=(const CWaitDlg&) = delete;

    HMODULE GetResourceModule() const { return m_resource.Get(); }
    // The resource library holds template 111.
    BOOL HasTemplate() const;
    // Set before DoModal: kModeOn or kModeOff.
    void SetMode(int nMode) { m_nMode = nMode; }
    // Runs the dialog until the answer, the answer limit or a failed switch; 2 (not used), or
    // -1 when it cannot be shown. The switch's result is read with GetSwitchResult afterwards.
    INT_PTR DoModal();
    int Run() override { return static_cast<int>(DoModal()); }
    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    // 1 when the switch was handed to the agent control's worker or the set-up program started.
    int GetSwitchResult() const { return m_nSwitchResult; }

    // Makes the switch: with the agent control library, request 3 (off), 2 (on) or 1 (any other
    // mode), answered with WM_AGENTCONTROLMESSAGE when the dialog exists (1), done at once
    // without it (0); without the library, the set-up program for on or off (1 when started).
    int SetWardelEx(int nMode);
    // Starts "<InstallDir>\tqapiset.exe" with the switch, naming this dialog's window (0 when
    // there is none) and WM_TQAPISETUPMESSAGE for its answer. TRUE when it started.
    BOOL RunSetupProgram(BOOL bOn);
    // The set-up program's command line; empty when InstallDir is missing, unusable in a
    // command line, or the text does not fit MAX_PATH characters.
    CWStr SetupCommandLine(BOOL bOn) const;

private:
    BOOL OnInitDialog();
    void OnTimer(UINT_PTR uTimer);
    void OnAnswer();
    void KillRunningTimer();
    void StartTimer(UINT_PTR uTimer, UINT uMs);

    CModuleOwner m_resource;
    int m_nSwitchResult = 0;
    UINT_PTR m_uTimer = 0;
    BOOL m_bPending = FALSE;
    int m_nMode = kModeOff;
    CWStr m_strDriver;
    CWStr m_strPrinter;
    WaitDlgPauses m_pauses;
    CWardelControl m_control;
};
