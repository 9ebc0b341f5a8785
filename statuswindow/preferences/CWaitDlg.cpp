/*
 * Has the status agent switched and, when run as a dialog, stays open until an answer comes or a
 * time limit passes. The first timer tick sends the request through SetWardelEx, which uses
 * CWardelControl when that is usable and the set-up program otherwise; a second timer then limits
 * the wait. The mode must be set before DoModal. SetWardelEx and RunSetupProgram also work without
 * the dialog, but then no window receives an answer.
 */
#include "CWaitDlg.h"

#include <strsafe.h>

#include "CRegistryKey.h"
#include "CTraceLog.h"
#include "ProgramStart.h"

namespace {

constexpr WCHAR kTqApiInfoKey[] = L"Software\\Zorva\\TQAPIInfo";
constexpr WCHAR kSetupProgram[] = L"tqapiset.exe";

// The set-up program's folder from HKLM (at most 520 bytes); empty when missing.
CWStr SetupFolder() {
    return CRegistryKey(HKEY_LOCAL_MACHINE, kTqApiInfoKey, FALSE, KEY_READ)
        .QueryString(L"InstallDir", L"", MAX_PATH * sizeof(WCHAR));
}

}  // namespace

CWaitDlg::CWaitDlg(LPCWSTR lpszDriver, LPCWSTR lpszPrinter, LPCWSTR lpszResourcePath, HWND hOwner,
                   const WaitDlgPauses& pauses)
    : m_strDriver(lpszDriver), m_strPrinter(lpszPrinter), m_pauses(pauses) {
    m_hParent = hOwner;
    m_wTemplateId = IDD;
    // The dialog stays where its template places it over the owner.
    m_bCentreOnScreen = false;
    // Without a path no library is loaded, so HasTemplate is FALSE and DoModal returns -1;
    // requests can still be made.
    if (lpszResourcePath && *lpszResourcePath) m_resource = CModuleOwner(lpszResourcePath);
    m_hModule = m_resource.Get();
    m_control.Load(m_strDriver, m_strPrinter);
}

BOOL CWaitDlg::HasTemplate() const {
    return m_resource.IsLoaded() && FindResourceW(m_resource.Get(), MAKEINTRESOURCEW(IDD), RT_DIALOG) != nullptr;
}

// Without its resource library the dialog is not run (the current resource module is not asked).
INT_PTR CWaitDlg::DoModal() { return m_resource.IsLoaded() ? RunModal() : -1; }

INT_PTR CWaitDlg::WindowProc(HWND, UINT uMsg, WPARAM wParam, LPARAM) {
    switch (uMsg) {
    case WM_INITDIALOG: return OnInitDialog();
    case WM_TIMER: OnTimer(wParam); return TRUE;
    case WM_TQAPISETUPMESSAGE:
    case WM_AGENTCONTROLMESSAGE: OnAnswer(); return TRUE;
    // The answer, the time limit and a failed request all end the dialog through this message.
    case WM_CLOSE: EndDialog(m_hWnd, 2); return TRUE;
    case WM_DESTROY:
        // The timer goes first, because KillRunningTimer needs the window handle that is cleared
        // next.
        KillRunningTimer();
        m_hWnd = nullptr;
        return TRUE;
    }
    return 0;
}

BOOL CWaitDlg::OnInitDialog() {
    HMENU hMenu = GetSystemMenu(m_hWnd, FALSE);
    // Keeps the user from closing the dialog while the request runs; the WM_CLOSE sent by the code
    // does not pass through this menu.
    EnableMenuItem(hMenu, SC_CLOSE, MF_BYCOMMAND | MF_DISABLED);
    EnableMenuItem(hMenu, SC_MINIMIZE, MF_BYCOMMAND | MF_GRAYED);
    SetWindowLongPtrW(m_hWnd, GWL_STYLE, GetWindowLongPtrW(m_hWnd, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_MINIMIZEBOX));
    CWStr text;
    if (text.LoadString(IDS_CAPTION, m_resource.Get())) SetWindowTextW(m_hWnd, text);
    if (GetDlgItem(m_hWnd, IDC_MESSAGE) && text.LoadString(IDS_MESSAGE, m_resource.Get()))
        SetDlgItemTextW(m_hWnd, IDC_MESSAGE, text);
    // The request waits for the first tick, since made here it would hold up the dialog's
    // appearance.
    m_bPending = TRUE;
    StartTimer(kStartTimer, m_pauses.uFirstTickMs);
    return TRUE;
}

void CWaitDlg::StartTimer(UINT_PTR uTimer, UINT uMs) { m_uTimer = SetTimer(m_hWnd, uTimer, uMs, nullptr); }

void CWaitDlg::KillRunningTimer() {
    if (m_uTimer && m_hWnd) KillTimer(m_hWnd, m_uTimer);
    m_uTimer = 0;
}

void CWaitDlg::OnTimer(UINT_PTR uTimer) {
    // A tick already queued when its timer was killed still arrives and is ignored here.
    if (!m_uTimer || uTimer != m_uTimer) return;
    KillRunningTimer();
    if (m_bPending) {
        m_bPending = FALSE;
        m_nSwitchResult = SetWardelEx(m_nMode);
        // An accepted request keeps the dialog open. The next tick finds m_bPending cleared and
        // closes it, leaving the result at 1: it tells that the request was accepted, not that an
        // answer came.
        if (m_nSwitchResult == 1) {
            StartTimer(kAnswerTimer, m_pauses.uAnswerLimitMs);
            return;
        }
    }
    SendMessageW(m_hWnd, WM_CLOSE, 0, 0);
}

void CWaitDlg::OnAnswer() {
    KillRunningTimer();
    SendMessageW(m_hWnd, WM_CLOSE, 0, 0);
}

int CWaitDlg::SetWardelEx(int nMode) {
    CTraceLog log(L"CWaitDlg::SetWardelEx");
    if (m_control.IsUsable()) {
        const int nType = nMode == kModeOff  ? CWardelControl::kRequestUninstall
                          : nMode == kModeOn ? CWardelControl::kRequestInstallAndStart
                                             : CWardelControl::kRequestInstall;
        const int nResult = m_control.Request(nType, m_hWnd, m_hWnd ? WM_AGENTCONTROLMESSAGE : 0);
        log.Print(L"request %d -> %d\n", nType, nResult);
        // Request reports success as 0, callers here expect 1.
        return nResult == 0 ? 1 : 0;
    }
    // The set-up program knows only on and off, so any other mode fails without the control.
    if (nMode == kModeOn || nMode == kModeOff) return RunSetupProgram(nMode == kModeOn) ? 1 : 0;
    return 0;
}

CWStr CWaitDlg::SetupCommandLine(BOOL bOn) const {
    CWStr folder = SetupFolder();
    // The folder stands between double quotes: a text that could end them is refused.
    if (folder.IsEmpty() || !IsQuotableValue(folder)) return CWStr();
    WCHAR path[MAX_PATH];
    if (FAILED(StringCchCopyW(path, MAX_PATH, folder))) return CWStr();
    const size_t length = wcslen(path);
    if (path[length - 1] != L'\\' && FAILED(StringCchCatW(path, MAX_PATH, L"\\"))) return CWStr();
    if (FAILED(StringCchCatW(path, MAX_PATH, kSetupProgram))) return CWStr();
    WCHAR line[MAX_PATH];
    // The window handle and message number, both in hexadecimal, tell the program where to answer;
    // without a dialog the handle is 0. A line that does not fit is refused, not cut.
    if (FAILED(StringCchPrintfW(line, MAX_PATH, L"\"%s\" /Act=Ch /TQP=A:NC /Ret=WM:%Ix;%x  /Agt=%s", path,
                                reinterpret_cast<ULONG_PTR>(m_hWnd), WM_TQAPISETUPMESSAGE, bOn ? L"On" : L"Off")))
        return CWStr();
    return CWStr(line);
}

// TRUE means that the program was started; its answer arrives later as WM_TQAPISETUPMESSAGE.
BOOL CWaitDlg::RunSetupProgram(BOOL bOn) {
    CTraceLog log(L"CWaitDlg::RunSetupProgram");
    CWStr line = SetupCommandLine(bOn);
    if (line.IsEmpty()) return FALSE;
    log.Print(L"%s\n", static_cast<LPCWSTR>(line));
    return Execute(line);
}
