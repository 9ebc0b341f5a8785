// Shared-printer monitoring of the monitoring preferences (check box 208): when the box is
// offered, and how the status agent (switched through CWaitDlg) and the status service
// program "klvsrv1" (copied out of the driver's install folder and started with " /IS" to
// install or " /R" to remove itself) are brought in line with it when the dialog opens and
// when the user confirms it. The preferences dialog keeps the box's values (SharedBoxState)
// and hands them in; this class keeps the printer's names and the service's.
#pragma once
#include <windows.h>

#include "CWStr.h"
#include "CWaitDlg.h"
#include "Owners.h"

// The preferences' values of the shared box.
struct SharedBoxState {
    BOOL bShown = TRUE;              // item 208 is visible and part of the exchange
    BOOL bSharedMonitoring = FALSE;  // the box's value
    BOOL bAllowedAtOpen = FALSE;     // the agent allowed monitoring when the settings were read
};

// Pauses of the switch and of the service's replacement; tests pass short ones.
struct SharedMonitoringPauses {
    WaitDlgPauses wait;           // the agent wait dialog's
    DWORD dwServicePollMs = 500;  // between two looks for the removed service
    int nServicePolls = 20;       // looks before the update goes on regardless
};

class CSharedPrinterMonitoring {
public:
    static constexpr int IDC_SHARED = 208;
    static constexpr UINT IDS_NWLINK = 1226;
    static constexpr UINT IDS_NWLINK_CAPTION = 1100;
    // Used when the driver names no service (KLVSRV_INTERNALNAME).
    static constexpr WCHAR kDefaultServiceName[] = L"ZORVA_PM_RPCV2_01";

    // Service states of ChkSRP.
    enum ServiceState : int {
        kScmUnavailable = -2,
        kNotInstalled = -1,
        kStateUnknown = 0,
        kStopped = 1,
        kRunning = 2,
    };
    // Results of SetSRP.
    enum ServiceResult : int {
        kStarted = 1,
        kNoPath = -1,  // no source, no destination, or a path that does not fit
        kSourceUnreadable = -2,
        kFolderFailed = -3,  // the destination folder could not be created
        kCopyFailed = -4,
        kStartFailed = -5,
    };

    // dwPlatformId: dwPlatformId of GetVersionExW (1 Windows 9x, 2 NT).
    CSharedPrinterMonitoring(LPCWSTR lpszDriver, LPCWSTR lpszModel, LPCWSTR lpszPrinter, LPCWSTR lpszServiceName,
                             DWORD dwPlatformId, const SharedMonitoringPauses& pauses = {});

    // The status agent allows monitoring the printer now (CCheckBid::IsMonitoringAllowed).
    BOOL IsMonitoringAllowed() const;
    // The bidirectional library offers sharing: generation 4 the SHARE4 key, 3 never, else
    // a shared request router.
    BOOL IsSharingAvailable() const;
    // FALSE only when the driver definition WardelType is 0 (the model has no status agent).
    BOOL IsEnableSharedCheck() const;
    // The IPX/SPX protocol of Windows 9x with a first-generation library.
    BOOL IsNwLinkInstalled() const;

    // At the end of the dialog's initialisation (nothing when the box is hidden): disables
    // the box where sharing cannot be offered or the user is no administrator, and installs,
    // updates or removes the status service to match the agent's state.
    void InitSharedCheck(HWND hDlg, HMODULE hResource, BOOL bSmartModel, SharedBoxState& box);
    // The box was clicked; returns the value it keeps (on Windows 9x with IPX/SPX a tick is
    // refused with message 1226).
    BOOL OnSharedCheck(HWND hDlg, HMODULE hResource, BOOL bTicked) const;
    // On OK, after the settings are written: when the box changed, switches the agent (the
    // wait dialog over hDlg when the resource library has its template) and installs or
    // removes the status service. Returns FALSE when the box did not change (nothing done).
    BOOL ApplyOnOK(HWND hDlg, LPCWSTR lpszResourcePath, const SharedBoxState& box);

    // State of the status service (ServiceState).
    int ChkSRP() const;
    // Installs (copies the service program to its folder and starts it with " /IS") or removes
    // (starts the copy with " /R") the status service; a ServiceResult.
    int SetSRP(BOOL bInstall);
    // -1 no source, folder or fitting destination; -3 the source's times cannot be read;
    // 0 the installed copy is current (last written no earlier than the source); 1 it is
    // missing or older. The destination path is written to strDestination.
    int CompareSRPFile(LPCWSTR lpszSource, CWStr& strDestination) const;
    // Replaces an installed copy that is not current (remove, wait for the removal program
    // to end and the service to go, install again): CompareSRPFile's result when it is 0 or
    // below, SetSRP's install result otherwise; -1 without a source. When the new program
    // cannot be copied, the old one is put back and installed again.
    int UpdateSRP();

    // Where the service program is copied to: the common application-data folder's
    // "Zorva\NBX!3 SSRP" when the driver names a service, else the system folder.
    CWStr GetDestinationFolder() const;
    // The service program in the driver's install folder; empty when there is none.
    CWStr GetSourcePath() const;
    LPCWSTR GetServiceName() const;

private:
    BOOL IsWin9x() const { return m_dwPlatformId == VER_PLATFORM_WIN32_WINDOWS; }
    // The service's own folder, "Zorva\NBX!3 SSRP" in the common application-data folder, when
    // the driver names a service and the path fits; empty otherwise.
    CWStr GetServiceFolder() const;
    // The destination file for the source: folder and the source's file name; empty when it
    // does not fit.
    CWStr DestinationFor(LPCWSTR lpszSource) const;
    void ShowNwLinkMessage(HWND hDlg, HMODULE hResource) const;
    // Brings the service in line with the agent's state when the dialog opens.
    void MatchServiceToAgent();
    // Waits (bounded) for the removal program to end and for the service to be gone.
    void WaitForServiceRemoval(HANDLE hRemoval) const;
    // SetSRP, keeping the started program's process in pProcess when it is given.
    int SetSRP(BOOL bInstall, CScopedHandle* pProcess);
    // Starts the service program with " /IS" or " /R"; a ServiceResult.
    static int StartServiceProgram(LPCWSTR lpszProgram, BOOL bInstall, CScopedHandle* pProcess);

    CWStr m_strDriver;
    CWStr m_strModel;
    CWStr m_strPrinter;
    CWStr m_strServiceName;
    DWORD m_dwPlatformId;
    int m_nGeneration;
    SharedMonitoringPauses m_pauses;
};
