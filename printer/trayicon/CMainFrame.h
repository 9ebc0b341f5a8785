// The tray program's one object: the hidden window "KLV3 TrayIcon", the printer's
// notification-area icon and its popup menu, the timers that end the program when the printer
// is deleted or its monitoring masked, and the one-per-printer check on the shared map.
#pragma once
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "CModuleOwner.h"
#include "Owners.h"
#include "CUtyCall.h"
#include "CExMenuItem.h"
#include "CTrayCmdInfo.h"
#include "CTryTimer.h"
#include "TrayDefs.h"
#include "PrinterPresence.h"

class CMainFrame {
public:
    explicit CMainFrame(const TrayTimings& timings = {});
    virtual ~CMainFrame();
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    // Registers the window class and creates the hidden window. FALSE when either fails.
    BOOL Create(HINSTANCE hInstance);
    // The names from the options; FALSE when one does not fit 260 characters.
    BOOL SetNames(LPCWSTR lpszModelID, LPCWSTR lpszPrinter, LPCWSTR lpszPort, LPCWSTR lpszDriver);
    void SetFlags(int fRemove, int fIconInstall) {
        m_fRemove = fRemove;
        m_fIconInstall = fIconInstall;
    }

    // Binds the driver's registry library for the options' driver, once for the life of the
    // program, and completes the model ID from the driver definitions: FALSE when either fails.
    static BOOL BindDriver(CTrayCmdInfo& options);

    // 1 run (also while it waits for an unavailable printer, or for the driver of a printer
    // that could not be asked at start); 0 end quietly; -1 end and remove the logon entry,
    // command file and icon setting.
    int StartUp();
    // Claims the printer's tray slot (not for a start with /R): 1 this is the printer's only tray
    // program; 0 another one runs (handed over) or the check failed.
    int DuplicationChk();
    // A start with /R: ends the printer's running tray program, looked for in the printer's map
    // and in the default map, and when neither holds it, among the desktop's tray windows (the
    // printer's map may be one that this start cannot name while the spooler does not answer). It
    // claims no slot; its log tells when it found no program or a tray window did not answer.
    void EndPrinterProgram();
    // WM_COPYDATA: kTrayPrinterAnswer to a start with /R that asks whether this window is the
    // running program of the printer named in the data; 0 to anything else.
    LRESULT OnCopyData(const COPYDATASTRUCT* pData) const;
    BOOL LoadRegSet();
    BOOL LoadResDll(LPCWSTR lpszPath);
    BOOL AddTrayIcon(DWORD dwIndex, BOOL bAdd);
    BOOL AddExMenu(HMENU hPopup);
    int ChkDelPrn();
    BOOL DisableIconReg();
    virtual int DestroyWindow();

    // Message handlers (see TrayWndProc).
    void OnTimer(UINT_PTR uTimer);
    void OnTrayNotify(LPARAM lMouseMessage);
    void OnIconChange();
    // The taskbar was (re)created: the icon is added again.
    void OnTaskbarCreated();
    void OnDrawItem(const DRAWITEMSTRUCT& dis);
    void OnMeasureItem(MEASUREITEMSTRUCT& mis);
    void OnCommand(UINT uId);

    // Launches.
    void OnPrinterStatus();
    void OnMonitoringPreferences();
    BOOL StartKLVExe(LPCWSTR lpszLauncher, BOOL bPreferences);
    void OnUniAux(UINT uId);
    // Starts the program from its file, which must be a full path; FALSE (and traced) for any
    // other, which CreateProcessW would look for in the current folder.
    static BOOL StartExe(LPCWSTR lpszCommandLine, LPCWSTR lpszProgram);
    // Waits until no utility call of the printer runs, for a bounded time.
    void CheckUtyCall() { m_utyCall.CheckUtyCall(m_timings.dwUtyCallWaitMs); }

    // Driver definitions of the menu.
    BOOL GetDepExeName(std::wstring& name) const;
    BOOL IsInkOrderMenu(UINT uId, const std::wstring& name) const;
    BOOL GetDriverUpdateExeName(std::wstring& name, std::wstring* pFolder) const;
    BOOL IsDriverUpdateMenu(UINT uId, const std::wstring& name) const;
    BOOL IsEnableInkOrder() const;

    // The question whether the printer is there, masked or gone (GetPrinterPresence). Tests
    // give another: Wine's spooler cannot answer "not ready" for a printer that it knows.
    using PresenceProbe = PrinterPresence (*)(LPCWSTR lpszPrinter);
    void SetPresenceProbe(PresenceProbe pfn) { m_pfnPresence = pfn; }

    HWND Window() const { return m_hWnd; }
    HMENU PopupMenu() const { return m_hPopup; }
    DWORD IconChoice() const { return m_dwIconChoice; }
    HICON ShownIcon() const { return m_nid.hIcon; }
    HICON Icon(DWORD dwIndex) const { return dwIndex < kTrayIconCount ? m_icons[dwIndex].Get() : nullptr; }
    const std::wstring& MonitoringKeyPath() const { return m_keyPath; }
    const CExMenuItem* ExMenuItem(UINT uId) const;

private:
    // The printer name, or the port name when the printer has none.
    const std::wstring& TargetName() const { return m_printer.empty() ? m_port : m_printer; }
    int PortFlag() const { return m_printer.empty() ? 1 : 0; }
    // The command of an extension item through the driver definitions of "<driver>\Menu".
    std::wstring MenuCommand(UINT uId) const;
    std::wstring DriverDefinition(LPCWSTR lpszValue) const;
    std::wstring DriverDefinitionIn(const std::wstring& key, LPCWSTR lpszValue) const;
    BOOL RefreshPort();
    // An extension item's program and what follows it in its command (the first line of the
    // program's command file); bArguments is false when nothing follows the program.
    struct ItemProgram {
        std::wstring program;
        std::wstring arguments;
        bool bArguments = false;
    };
    ItemProgram SplitItemCommand(const std::wstring& command) const;
    // A program path of the driver: relative paths below the install folder; empty when the
    // folder is not found or the path leaves it.
    std::wstring ResolveProgram(const std::wstring& path) const;
    // Starts the launcher for the status window or the preferences; a message when it cannot.
    void OpenLauncher(BOOL bPreferences);
    void ShowPopupMenu();
    void ReleaseTraySlot();
    // The printer's live tray window in the named map or in the default map; null when neither
    // holds one. Claims nothing.
    HWND FindTrayInMaps(LPCWSTR lpszMapName) const;
    // Asks the desktop's other tray windows whether they are the printer's running program and
    // adds those that are; FALSE when one did not answer in time.
    BOOL AskTrayWindows(std::vector<HWND>& programs) const;
    // Under the printer map lock: claims the printer's tray slot in the named map and records the
    // window there; 0 claimed (the mapping in claimed, none when no map can be made), 1 another
    // tray program holds the printer (in hOther), 2 error.
    int ClaimTraySlot(LPCWSTR lpszMapName, CScopedHandle& claimed, HWND& hOther) const;
    // A start that finds the printer's tray program: /R ends it, any other start has it re-read
    // its icon choice.
    void HandOver(HWND hOther) const;
    // A claim made in the default map moves to the map the printer's driver names once the
    // printer answers; FALSE when another tray program of the printer holds it there (handed
    // over: this start ends).
    BOOL MoveTraySlot();
    BOOL FillMenu();
    void StartTimers();
    // The start once the printer can be used: driver, profile, settings, resources, icon,
    // menu and timers; results as StartUp's.
    int StartIcon();
    // Without a driver name: the printer's driver and port from the spooler, the driver bound
    // and the model completed (BindDriver). FALSE when one cannot be had.
    BOOL CompleteDriver();
    // TIMER_START_RETRY: asks again for the printer, a bounded number of times.
    void OnStartRetry();
    // Set and kill TIMER_START_RETRY.
    void SetStartRetry();
    void KillStartRetry();
    // Ends a start that waited for the printer as StartUp's result would end it.
    void EndStartRetry(int iResult);
    // TIMER_ICON_RETRY after a failed add; the tries so far.
    void RetryIconAdd(int iTries);
    // Adds the prepared icon again.
    void AddIconAgain();

    TrayTimings m_timings;
    std::array<std::wstring, 5> m_captions;
    std::wstring m_port, m_model, m_printer, m_driver;
    std::wstring m_keyPath;
    std::wstring m_resPath, m_szDatPath;
    HWND m_hWnd = nullptr;
    CMenuOwner m_menu;  // menu 801; its first submenu is the popup
    HMENU m_hPopup = nullptr;
    CScopedHandle m_map;     // the map of the claimed tray slot
    std::wstring m_mapName;  // ... and its name
    int m_fRemove = 0, m_fIconInstall = 0;
    bool m_fPrinterProgram = false;  // this program holds the printer's tray slot
    NOTIFYICONDATAW m_nid{};
    bool m_fIconAdded = false;
    std::array<CIconOwner, kTrayIconCount> m_icons;
    DWORD m_dwIconChoice = 0;
    CModuleOwner m_resModule, m_bmpModule;
    CUtyCall m_utyCall;
    std::unique_ptr<CExMenuItem[]> m_items;
    int m_nItems = 0;
    DWORD m_dwPrinterCheckMs = 0;
    PresenceProbe m_pfnPresence = GetPrinterPresence;
    int m_nStartTries = 0, m_nIconTries = 0;
    CTryTimer m_startRetry{TIMER_START_RETRY}, m_iconRetry{TIMER_ICON_RETRY};
};
