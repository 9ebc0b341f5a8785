/*
 * Runs a printer's tray icon from start to end. StartUp claims the printer's slot in a shared map,
 * asks whether the printer is there, and either goes on to StartIcon or waits on a retry timer
 * that leads there later. StartIcon completes the names, reads the settings, loads the resources,
 * adds the icon, fills the menu and starts the check timers, each step using what the one before
 * it stored in the members. Create and SetNames must come before StartUp, because the slot, timers
 * and icon need the window and the names. DestroyWindow undoes the claim, icon, menu and timers.
 */
#include "CMainFrame.h"

#include <cstddef>
#include <cwchar>
#include <utility>

#include "CRegistryKey.h"
#include "CTraceLog.h"
#include "DebugLog.h"
#include "DriverPaths.h"
#include "DriverRegistrySwitch.h"
#include "MonitorTargetKey.h"
#include "PrinterPresence.h"
#include "RtlMessageBox.h"
#include "SharedPrinterMap.h"
#include "StartupRunValue.h"
#include "TrayWndProc.h"

namespace {

// Caption indexes.
enum { kCaption, kNoStatusWindow, kNoPreferences, kNoMemory, kNoFile };

// The size of szTip with its terminating null, so a name of 127 characters is the longest that
// fits.
constexpr size_t kTipChars = 128;

BOOL Fits(const std::wstring& text) { return text.size() < MAX_PATH; }

// A tray program that started while its printer could not be asked for its driver took its slot
// in the default map: a start that finds the driver's own map looks for it there too.
HWND TrayWithoutDriverMap(const std::wstring& name, LPCWSTR lpszMapName) {
    // The caller looks in the named map itself, so the default map needs no second search when it
    // is the one named.
    if (wcscmp(lpszMapName, kDefaultPrinterMapName) == 0) return nullptr;
    return FindMapPrinterTray(kDefaultPrinterMapName, name.c_str());
}

}  // namespace

CMainFrame::CMainFrame(const TrayTimings& timings) : m_timings(timings) {
    // Without memory the array stays null and the count 0, and ExMenuItem then returns null for
    // every id.
    m_items.reset(new (std::nothrow) CExMenuItem[kExMenuItems]);
    m_nItems = m_items ? kExMenuItems : 0;
}

CMainFrame::~CMainFrame() {
    if (m_hWnd && IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
    // A virtual call in a destructor runs this class's version, even when the object is of a
    // derived class.
    DestroyWindow();
}

BOOL CMainFrame::Create(HINSTANCE hInstance) {
    WNDCLASSW wc{};
    wc.style = CS_BYTEALIGNWINDOW;
    wc.lpfnWndProc = TrayWndProc;
    wc.hInstance = hInstance;
    wc.lpszClassName = kTrayWindowClass;
    // A class left from an earlier call is good enough; the window gets this object through the
    // last argument of CreateWindowExW.
    if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return FALSE;
    m_hWnd = CreateWindowExW(0, kTrayWindowClass, kTrayWindowTitle, WS_MINIMIZE | WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, hInstance, this);
    return m_hWnd != nullptr;
}

BOOL CMainFrame::SetNames(LPCWSTR lpszModelID, LPCWSTR lpszPrinter, LPCWSTR lpszPort, LPCWSTR lpszDriver) {
    // Null becomes an empty name. All four are stored even when the result is FALSE.
    m_model = lpszModelID ? lpszModelID : L"";
    m_printer = lpszPrinter ? lpszPrinter : L"";
    m_port = lpszPort ? lpszPort : L"";
    m_driver = lpszDriver ? lpszDriver : L"";
    return Fits(m_model) && Fits(m_printer) && Fits(m_port) && Fits(m_driver);
}

int CMainFrame::StartUp() {
    CTraceLog log(L"CMainFrame::StartUp");
    // The captions are set first because DuplicationChk and LoadResDll show them in their
    // messages.
    m_captions = {L"Zorva Kelvano 3", L"\nUnable to open Printer Status window for this printer.",
                  L"\nUnable to open Monitoring Preferences window for this printer.", L"Insufficient memory.",
                  L"Could not find specified file."};
    if (m_fRemove) {
        EndPrinterProgram();
        return 0;
    }
    if (!DuplicationChk()) return 0;
    // A start with only a port has no printer to ask about and counts as present.
    switch (m_printer.empty() ? PrinterPresence::Present : m_pfnPresence(m_printer.c_str())) {
    case PrinterPresence::Masked:
    case PrinterPresence::Deleted: WriteDebugLog(L"Klv is invalid."); return -1;
    case PrinterPresence::Unavailable:
        // Not ready at logon, or its server offline: an icon registration of a known driver
        // keeps its icon meanwhile; any other start waits for the printer and asks again.
        WriteDebugLog(L"printer not available.");
        if (!m_fIconInstall || m_driver.empty()) {
            // The result 1 keeps the program running with its slot still claimed; OnStartRetry
            // goes on from here.
            m_nStartTries = 0;
            SetStartRetry();
            return 1;
        }
        break;
    case PrinterPresence::Present: break;
    }
    return StartIcon();
}

BOOL CMainFrame::BindDriver(CTrayCmdInfo& options) {
    if (EnableDriverRegistry(DRIVER_REGISTRY_BY_DRIVER, options.m_szDriverName) != 1) {
        WriteDebugLog(L"driver registry library not bound.");
        return FALSE;
    }
    // A model ID that came with the options is kept; only a missing one is looked up, and that
    // needs a driver name.
    if (options.m_szModelID.IsEmpty() && !options.m_szDriverName.IsEmpty())
        GetDriverModelID(options.m_szPrinterName, options.m_szDriverName, options.m_szModelID);
    return !options.m_szModelID.IsEmpty();
}

BOOL CMainFrame::CompleteDriver() {
    // A known driver is taken as it is, without asking for the printer's data. Otherwise the names
    // go through a temporary options object and all four are written back together.
    if (!m_driver.empty()) return TRUE;
    CTrayCmdInfo options;
    options.m_szPrinterName = m_printer.c_str();
    options.m_szPortName = m_port.c_str();
    options.m_szModelID = m_model.c_str();
    options.CompleteOptions();
    if (options.m_szDriverName.IsEmpty() || !BindDriver(options)) return FALSE;
    return SetNames(options.m_szModelID, options.m_szPrinterName, options.m_szPortName, options.m_szDriverName);
}

int CMainFrame::StartIcon() {
    // The driver is completed first, since the printer's own map may only be found once the
    // printer answers. A FALSE from MoveTraySlot means another program has the printer, so this
    // one ends quietly.
    if (!CompleteDriver() || !MoveTraySlot()) return 0;
    WCHAR szPath[MAX_PATH] = {};
    GetProfilePath(szPath, MAX_PATH, m_driver.c_str(), m_model.c_str(), m_printer.c_str());
    m_szDatPath = szPath;
    if (m_szDatPath.empty()) return -1;
    // LoadRegSet falls back on the profile path set above and fills in the library path that
    // LoadResDll gets, so this order matters. A FALSE from either gives -1, which also removes the
    // logon entry.
    if (!LoadRegSet() || !LoadResDll(m_resPath.c_str())) return -1;
    // With this check made here, a FALSE from AddTrayIcon below can only mean that the shell
    // refused the icon, which is worth a retry.
    if (TargetName().size() >= kTipChars) return 0;  // no icon can carry the name
    // A shell whose taskbar is not up yet refuses the icon: it is added again later.
    if (!AddTrayIcon(m_dwIconChoice, TRUE)) RetryIconAdd(0);
    // The menu comes out of the resource library, so the libraries are freed only afterwards. The
    // result is kept until then so that they are freed on failure too.
    const BOOL bMenu = FillMenu();
    m_bmpModule.Free();
    m_resModule.Free();
    if (!bMenu) return 0;
    StartTimers();
    return 1;
}

void CMainFrame::OnStartRetry() {
    switch (m_pfnPresence(m_printer.c_str())) {
    case PrinterPresence::Present: EndStartRetry(StartIcon()); break;
    case PrinterPresence::Unavailable:
        // With nStartRetries = 3 the counts 1 and 2 set the timer again and 3 ends the start:
        // three more questions after the one in StartUp.
        if (++m_nStartTries < m_timings.nStartRetries) {
            SetStartRetry();
        } else {
            WriteDebugLog(L"printer still not available.");
            EndStartRetry(0);
        }
        break;
    case PrinterPresence::Masked:
    case PrinterPresence::Deleted: WriteDebugLog(L"Klv is invalid."); EndStartRetry(-1);
    }
}

void CMainFrame::SetStartRetry() { m_startRetry.Set(m_hWnd, m_timings.dwStartRetryMs); }

void CMainFrame::KillStartRetry() { m_startRetry.Kill(m_hWnd); }

void CMainFrame::EndStartRetry(int iResult) {
    // StartIcon succeeded, or the printer's icon is running: nothing to end.
    if (iResult == 1) return;
    if (iResult == -1) {
        // As an ending start does: the logon entry, its command file and the icon setting go.
        DeleteStartupRunValue(TargetName().c_str());
        DisableIconReg();
    }
    // Posted, not sent, so the timer handler that led here returns before the window closes.
    PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
}

void CMainFrame::RetryIconAdd(int iTries) {
    m_nIconTries = iTries;
    m_iconRetry.Set(m_hWnd, m_timings.dwIconRetryMs);
}

// Works after the libraries are freed, because m_nid still holds the icon handle loaded by
// AddTrayIcon.
void CMainFrame::AddIconAgain() {
    if (!m_nid.hWnd) return;  // the icon was never prepared
    // An icon that the shell still shows counts as added.
    m_fIconAdded = Shell_NotifyIconW(NIM_ADD, &m_nid) || Shell_NotifyIconW(NIM_MODIFY, &m_nid);
}

void CMainFrame::OnTaskbarCreated() {
    AddIconAgain();
    // The count starts at 0 again, so each new taskbar gets the full number of tries.
    if (m_nid.hWnd && !m_fIconAdded) RetryIconAdd(0);
}

BOOL CMainFrame::FillMenu() {
    m_menu.Reset(LoadMenuW(m_resModule.Get(), MAKEINTRESOURCEW(IDR_TRAY_MENU)));
    // The submenu belongs to m_menu and goes with it, so m_hPopup is never destroyed on its own.
    m_hPopup = m_menu ? GetSubMenu(m_menu.Get(), 0) : nullptr;
    if (!m_hPopup) return FALSE;
    ModifyMenuW(m_hPopup, 0, MF_BYPOSITION | MF_STRING, IDM_PRINTER_STATUS, TargetName().c_str());
    MENUITEMINFOW mii{};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_FTYPE | MIIM_STATE;
    mii.fType = MFT_STRING;
    mii.fState = MFS_DEFAULT;
    // ModifyMenuW replaces the whole item, so the default mark has to be set after it. The mask
    // leaves the text and the id alone.
    SetMenuItemInfoW(m_hPopup, 0, TRUE, &mii);
    AddExMenu(m_hPopup);
    return TRUE;
}

void CMainFrame::StartTimers() {
    m_dwPrinterCheckMs =
        m_szDatPath.empty() ? 0 : GetPrivateProfileIntW(m_model.c_str(), L"TrayIconEndTime", 0, m_szDatPath.c_str());
    // A missing or zero TrayIconEndTime means no printer check; the mask check below runs in any
    // case.
    if (m_dwPrinterCheckMs) SetTimer(m_hWnd, TIMER_PRINTER_CHECK, m_dwPrinterCheckMs, nullptr);
    SetTimer(m_hWnd, TIMER_MASK_CHECK, m_timings.dwMaskCheckMs, nullptr);
}

int CMainFrame::DuplicationChk() {
    WriteDebugLog(L"enter : MultiExecuteCheck");
    WCHAR szMapName[MAX_PATH];
    // Stays 2, the error result, when no map name can be had.
    int iResult = 2;
    HWND hOther = nullptr;
    if (GetMapFileName(TargetName().c_str(), szMapName) != 0) {
        WriteDebugLogPair(L"CMainFrame::DuplicationChk : map", szMapName);
        // The lock covers the check and the claim together, so two starts cannot both find the
        // slot free. It ends with this block and is not held while the message box is open.
        const CPrinterMapLock lock;
        iResult = ClaimTraySlot(szMapName, m_map, hOther);
    }
    WriteDebugLog(L"exit : MultiExecuteCheck");
    if (iResult == 0) {
        m_mapName = szMapName;
        // Marked as the system's tray window also when no map could be made, so that a start
        // with /R that asks the tray windows reaches it.
        MarkMapSlotWindow(m_hWnd, APPSEL_TRAYICON);
        m_fPrinterProgram = true;
        return 1;
    }
    if (iResult == 2) {
        RtlMessageBox(nullptr, m_captions[kNoMemory].c_str(), m_captions[kCaption].c_str(), MB_OK);
    } else {
        HandOver(hOther);
    }
    return 0;
}

HWND CMainFrame::FindTrayInMaps(LPCWSTR lpszMapName) const {
    const std::wstring& name = TargetName();
    if (const HWND hWnd = FindMapPrinterTray(lpszMapName, name.c_str())) return hWnd;
    return TrayWithoutDriverMap(name, lpszMapName);
}

int CMainFrame::ClaimTraySlot(LPCWSTR lpszMapName, CScopedHandle& claimed, HWND& hOther) const {
    const std::wstring& name = TargetName();
    hOther = TrayWithoutDriverMap(name, lpszMapName);
    // This program's own window may be in the default map when MoveTraySlot calls, and must not
    // count as another program.
    if (hOther && hOther != m_hWnd) return 1;
    claimed.Reset(CreatePrinterMap(lpszMapName));
    if (!claimed.IsValid()) return 0;  // no map: the start goes on unchecked
    const int iResult = CheckMapPrinterTray(claimed.Get(), name.c_str(), &hOther);
    if (iResult == 0) {
        SethWindow(claimed.Get(), name.c_str(), m_hWnd);
    } else {
        // The caller gets a mapping only together with the result 0.
        claimed.Close();
    }
    return iResult;
}

void CMainFrame::HandOver(HWND hOther) const {
    // The handle was read from a shared map and may be out of date, so the message goes only to a
    // window marked as a tray window.
    if (!IsMapSlotWindow(hOther, APPSEL_TRAYICON)) return;
    if (m_fRemove) {
        PostMessageW(hOther, WM_CLOSE, 0, 0);
    } else {
        PostMessageW(hOther, WM_TRAYICON_CHANGE, 0, m_dwIconChoice);
    }
}

BOOL CMainFrame::MoveTraySlot() {
    // A claim in a driver's own map is where it belongs; one in the default map may have been
    // made while the printer could not be asked for its driver.
    if (!m_map.IsValid() || m_mapName != kDefaultPrinterMapName) return TRUE;
    WCHAR szMapName[MAX_PATH];
    if (GetMapFileName(TargetName().c_str(), szMapName) == 0 || m_mapName == szMapName) return TRUE;
    const CPrinterMapLock lock;
    CScopedHandle claimed;
    HWND hOther = nullptr;
    // The new slot is claimed while the old one is still held, so no other start can find the
    // printer free in between.
    const int iResult = ClaimTraySlot(szMapName, claimed, hOther);
    if (iResult == 1) HandOver(hOther);
    // A driver's map that cannot be had leaves the claim where it is.
    if (iResult == 2 || (iResult == 0 && !claimed.IsValid())) return TRUE;
    // Reached with 0 and with 1. With 1 claimed is empty, so m_map ends up without a mapping,
    // m_fPrinterProgram is false and StartIcon ends the start.
    ReleaseMapPrinter(m_map.Get(), m_printer.c_str(), m_port.c_str(), APPSEL_TRAYICON, m_hWnd);
    m_map = std::move(claimed);
    m_mapName = szMapName;
    m_fPrinterProgram = iResult == 0;
    return m_fPrinterProgram;
}

void CMainFrame::ReleaseTraySlot() {
    // A second call finds the map closed and does nothing, so DestroyWindow may run more than
    // once.
    if (!m_map.IsValid()) return;
    const CPrinterMapLock lock;
    ReleaseMapPrinter(m_map.Get(), m_printer.c_str(), m_port.c_str(), APPSEL_TRAYICON, m_hWnd);
    m_map.Close();
}

BOOL CMainFrame::LoadRegSet() {
    CTraceLog log(L"CMainFrame::LoadRegSet");
    WCHAR szKey[MAX_PATH] = {};
    // A printer without a monitoring key gets one here; if that leaves szKey empty, the profile
    // supplies the settings instead.
    if (GetTargetPrnKey(TargetName().c_str(), PortFlag(), szKey, MAX_PATH) != 0) {
        szKey[0] = L'\0';
        CreateTargetPrnKey(m_printer.c_str(), m_port.c_str(), m_model.c_str(), PortFlag(), szKey);
    }
    m_keyPath = szKey;
    CRegistryKey key(HKEY_CURRENT_USER, szKey, FALSE, KEY_READ);
    if (*szKey && key.IsOpen()) {
        m_dwIconChoice = key.QueryDWORD(L"TrayIconSelected", 0);
        // In both sources a missing TrayIconEnable reads as 0 and turns the icon off.
        if (key.QueryDWORD(L"TrayIconEnable", 0) == 0) return FALSE;
    } else if (!m_szDatPath.empty()) {
        m_dwIconChoice = GetPrivateProfileIntW(m_model.c_str(), L"TrayIconSelected", 0, m_szDatPath.c_str());
        if (GetPrivateProfileIntW(m_model.c_str(), L"TrayIconEnable", 0, m_szDatPath.c_str()) == 0) return FALSE;
    }
    // A library that cannot be found is reported when it is loaded.
    WCHAR szRes[MAX_PATH] = {};
    GetResPath(szRes, MAX_PATH, m_driver.c_str(), m_model.c_str(), m_printer.c_str());
    m_resPath = szRes;
    return TRUE;
}

BOOL CMainFrame::LoadResDll(LPCWSTR lpszPath) {
    m_resModule = LoadDriverLibrary(lpszPath, m_driver.c_str(), m_model.c_str(), m_printer.c_str());
    if (!m_resModule.IsLoaded()) {
        RtlMessageBox(m_hWnd, m_captions[kNoFile].c_str(), m_captions[kCaption].c_str(), MB_OK);
        return FALSE;
    }
    WCHAR szBmp[MAX_PATH] = {};
    // This library is optional: without it AddTrayIcon takes the icons from the resource library.
    if (GetBmpDllPath(szBmp, MAX_PATH, m_driver.c_str(), m_model.c_str(), m_printer.c_str()))
        m_bmpModule = CModuleOwner(szBmp);
    return TRUE;
}

BOOL CMainFrame::AddTrayIcon(DWORD dwIndex, BOOL bAdd) {
    const std::wstring& tip = TargetName();
    if (tip.size() >= kTipChars) return FALSE;
    // Only three icons exist: any other choice shows the first.
    if (dwIndex >= kTrayIconCount) dwIndex = 0;
    // Changing the picture uses the icons loaded by the earlier add and reports TRUE whatever the
    // shell answers.
    if (!bAdd) {
        m_nid.hIcon = m_icons[dwIndex].Get();
        Shell_NotifyIconW(NIM_MODIFY, &m_nid);
        return TRUE;
    }
    const HMODULE hImages = m_bmpModule.IsLoaded() ? m_bmpModule.Get() : m_resModule.Get();
    for (DWORD i = 0; i < kTrayIconCount; ++i) {
        m_icons[i].Reset(static_cast<HICON>(
            LoadImageW(hImages, MAKEINTRESOURCEW(IDI_TRAY_ICON_FIRST + i), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR)));
    }
    m_nid = NOTIFYICONDATAW{};
    // Gives the shell the structure size without its last member, the layout that shells before
    // hBalloonIcon know.
    m_nid.cbSize = offsetof(NOTIFYICONDATAW, hBalloonIcon);
    // A set hWnd is also what tells AddIconAgain that the icon has been prepared.
    m_nid.hWnd = m_hWnd;
    m_nid.uID = 0;
    m_nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    m_nid.uCallbackMessage = WM_TRAYICON_NOTIFY;
    m_nid.hIcon = m_icons[dwIndex].Get();
    wcscpy(m_nid.szTip, tip.c_str());
    m_fIconAdded = Shell_NotifyIconW(NIM_ADD, &m_nid) != FALSE;
    return m_fIconAdded;
}

void CMainFrame::OnTrayNotify(LPARAM lMouseMessage) {
    if (lMouseMessage != WM_LBUTTONDBLCLK && lMouseMessage != WM_RBUTTONDOWN) return;
    // A click is also a moment to notice a deleted printer; an icon registration skips the
    // question and keeps its icon.
    if (!m_fIconInstall && ChkDelPrn() != 1) {
        PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
        return;
    }
    if (lMouseMessage == WM_LBUTTONDBLCLK) {
        OnPrinterStatus();
        return;
    }
    // The window must be in the foreground before TrackPopupMenu, or the menu would stay open when
    // the user clicks elsewhere.
    SetForegroundWindow(m_hWnd);
    SetFocus(m_hWnd);
    auto down = [](int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; };
    // A right click with Ctrl, Shift and Space held ends the program instead of opening the menu.
    // The bit 0x8000 is set while a key is down.
    if (down(VK_CONTROL) && down(VK_SHIFT) && down(VK_SPACE)) {
        PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
        return;
    }
    ShowPopupMenu();
}

void CMainFrame::ShowPopupMenu() {
    if (!m_hPopup) return;
    POINT pt{};
    GetCursorPos(&pt);
    HWND hOwner = GetAncestor(m_hWnd, GA_ROOT);
    if (!hOwner) hOwner = m_hWnd;
    DrawMenuBar(hOwner);
    TrackPopupMenu(m_hPopup, TPM_RIGHTBUTTON, pt.x, pt.y, 0, hOwner, nullptr);
}

void CMainFrame::OnIconChange() {
    CRegistryKey key(HKEY_CURRENT_USER, m_keyPath.c_str(), FALSE, KEY_READ);
    const DWORD dwChoice = m_keyPath.empty() ? 0xFFFFFFFF : key.QueryDWORD(L"TrayIconSelected", 0xFFFFFFFF);
    // 0xFFFFFFFF stands for no stored choice, and the icon then stays as it is. A choice past the
    // last icon is remembered as read, but AddTrayIcon shows the first.
    if (dwChoice != 0xFFFFFFFF) {
        m_dwIconChoice = dwChoice;
        AddTrayIcon(dwChoice, FALSE);
    }
    UpdateWindow(m_hWnd);
}

void CMainFrame::OnTimer(UINT_PTR uTimer) {
    if (uTimer == TIMER_MASK_CHECK) {
        // The timer stands still during the check, so the next interval counts from the end of it,
        // however long the printer takes to answer.
        KillTimer(m_hWnd, TIMER_MASK_CHECK);
        const PrinterPresence presence = GetPrinterPresence(m_printer.c_str());
        if (presence == PrinterPresence::Masked || presence == PrinterPresence::Deleted) {
            // Removes the settings only if the printer is deleted; a masked printer keeps them. An
            // unavailable printer does not end the program.
            ChkDelPrn();
            PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
        } else {
            SetTimer(m_hWnd, TIMER_MASK_CHECK, m_timings.dwMaskCheckMs, nullptr);
        }
    } else if (uTimer == TIMER_START_RETRY) {
        // Any program can post these messages: only the timer's own tick is a try.
        if (m_startRetry.TakeTick(m_hWnd)) OnStartRetry();
    } else if (uTimer == TIMER_ICON_RETRY) {
        if (!m_iconRetry.TakeTick(m_hWnd)) return;
        AddIconAgain();
        // With nIconRetries = 3 the counts 0, 1 and 2 each get one try; then the adding stops, but
        // the program runs on.
        if (!m_fIconAdded && m_nIconTries + 1 < m_timings.nIconRetries) RetryIconAdd(m_nIconTries + 1);
    } else if (uTimer == TIMER_PRINTER_CHECK) {
        KillTimer(m_hWnd, TIMER_PRINTER_CHECK);
        if (m_fIconInstall || ChkDelPrn() == 1) {
            SetTimer(m_hWnd, TIMER_PRINTER_CHECK, m_dwPrinterCheckMs, nullptr);
        } else {
            PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
        }
    }
}

int CMainFrame::ChkDelPrn() {
    // Returns 1 while the printer exists and changes nothing then. For a deleted printer it
    // removes the logon entry and the monitoring key and returns 0.
    if (!IsPrinterDeleted(m_printer.c_str())) return 1;
    CTraceLog log(L"CMainFrame::ChkDelPrn");
    if (m_hWnd) KillTimer(m_hWnd, TIMER_PRINTER_CHECK);
    const std::wstring& name = TargetName();
    DeleteStartupRunValue(name.c_str());
    WCHAR szKey[MAX_PATH] = {};
    // Deletes only when the key was found, so DeleteRegTree does not get the empty path.
    if (GetTargetPrnKey(name.c_str(), PortFlag(), szKey, MAX_PATH) == 0) DeleteRegTree(szKey);
    WriteDebugLogPair(L"CMainFrame::ChkDelPrn : removed", name.c_str());
    return 0;
}

int CMainFrame::DestroyWindow() {
    if (m_hWnd) {
        KillTimer(m_hWnd, TIMER_MASK_CHECK);
        KillStartRetry();
        m_iconRetry.Kill(m_hWnd);
    }
    // Needs the window handle and the names, which are therefore left in place here.
    ReleaseTraySlot();
    m_fPrinterProgram = false;
    if (m_fIconAdded) {
        Shell_NotifyIconW(NIM_DELETE, &m_nid);
        m_fIconAdded = false;
    }
    m_hPopup = nullptr;
    m_menu.Reset();
    if (m_hWnd) KillTimer(m_hWnd, TIMER_PRINTER_CHECK);
    if (!m_printer.empty() || !m_port.empty()) ChkDelPrn();
    return 0;
}

BOOL CMainFrame::DisableIconReg() {
    WCHAR szKey[MAX_PATH] = {};
    // Without a monitoring key there is nothing to turn off. The 0 written below makes LoadRegSet
    // refuse the icon at a later start.
    if (GetTargetPrnKey(TargetName().c_str(), PortFlag(), szKey, MAX_PATH) != 0) return FALSE;
    CRegistryKey key(HKEY_CURRENT_USER, szKey, FALSE, KEY_ALL_ACCESS);
    return key.IsOpen() && key.SetDWORD(L"TrayIconEnable", 0);
}

void CMainFrame::OnCommand(UINT uId) {
    if (uId == IDM_PRINTER_STATUS) {
        OnPrinterStatus();
    } else if (uId == IDM_MONITORING_PREFERENCES) {
        OnMonitoringPreferences();
    } else if (uId >= IDM_EXMENU_FIRST && uId <= IDM_EXMENU_HANDLED_LAST) {
        OnUniAux(uId);
    }
}

const CExMenuItem* CMainFrame::ExMenuItem(UINT uId) const {
    // Ids map straight to the array: IDM_EXMENU_FIRST + 2 gives m_items[2]. The item stays owned
    // by this object.
    if (uId < IDM_EXMENU_FIRST || uId >= IDM_EXMENU_FIRST + static_cast<UINT>(m_nItems)) return nullptr;
    return &m_items[uId - IDM_EXMENU_FIRST];
}
