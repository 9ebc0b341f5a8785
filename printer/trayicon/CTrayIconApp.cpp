#include "CTrayIconApp.h"

#include <commctrl.h>

#include <new>

#include "CRegistryKey.h"
#include "CTraceLog.h"
#include "DebugLog.h"
#include "SharedPrinterMap.h"
#include "StartupRunValue.h"

namespace {

void LogOption(LPCWSTR lpszName, LPCWSTR lpszValue) { WriteDebugLogPair(lpszName, lpszValue); }

}  // namespace

BOOL CTrayIconApp::InitInstance(LPCWSTR lpszCommandLine, HINSTANCE hInstance) {
    WriteDebugLog(L"CTrayIconApp::InitInstance");
    WriteDebugLog(lpszCommandLine ? lpszCommandLine : L"");
    InitCommonControls();

    m_cmd.Clear();
    m_cmd.SetText(lpszCommandLine ? lpszCommandLine : L"");
    m_cmd.Parse();

    // The library's command files name no driver: a printer that cannot be asked now (the
    // spooler not ready at logon, its print server offline) leaves it unknown: it is bound once
    // the printer names it, after the start wait or in the frame when it has waited for the printer.
    bool bDriverLater = m_cmd.m_szDriverName.IsEmpty() && !m_cmd.m_szPrinterName.IsEmpty() &&
                        m_pfnPresence(m_cmd.m_szPrinterName) == PrinterPresence::Unavailable;
    if (!bDriverLater && !CMainFrame::BindDriver(m_cmd)) return FALSE;

    LogOption(L"cmdInfo.m_szPrinterName", m_cmd.m_szPrinterName);
    LogOption(L"cmdInfo.m_szDriverName", m_cmd.m_szDriverName);
    LogOption(L"cmdInfo.m_szPortName", m_cmd.m_szPortName);
    LogOption(L"cmdInfo.m_szModelID", m_cmd.m_szModelID);
    WriteDebugLogNumber(L"cmdInfo.m_IconFrom", m_cmd.m_IconFrom);
    WriteDebugLogNumber(L"cmdInfo.m_fRemove", m_cmd.m_fRemove);
    WriteDebugLogNumber(L"cmdInfo.m_fIconInstall", m_cmd.m_fIconInstall);

    if (m_cmd.m_IconFrom == 2) {
        Sleep(m_timings.dwHklmStartWaitMs);
    } else {
        Sleep(m_timings.dwStartWaitMs);
        if (!m_cmd.m_fRemove && FindWindowW(kTrayWindowClass, kTrayWindowTitle)) Sleep(m_timings.dwOtherTrayWaitMs);
    }

    if (!m_cmd.m_szPrinterName.IsEmpty()) {
        m_cmd.CompleteOptions();
        // A printer that answered during the wait named its driver: bound now, as at a start
        // that knew it (the frame binds only a driver that it learns itself).
        if (bDriverLater && !m_cmd.m_szDriverName.IsEmpty()) {
            bDriverLater = false;
            if (!CMainFrame::BindDriver(m_cmd)) return FALSE;
        }
        if (!bDriverLater && (m_cmd.m_szDriverName.IsEmpty() || m_cmd.m_szPortName.IsEmpty())) return FALSE;
    } else if (m_cmd.m_szPortName.IsEmpty()) {
        return FALSE;
    }

    m_frame.reset(new (std::nothrow) CMainFrame(m_timings));
    if (!m_frame || !m_frame->Create(hInstance)) return FALSE;
    m_frame->SetPresenceProbe(m_pfnPresence);
    if (!m_frame->SetNames(m_cmd.m_szModelID, m_cmd.m_szPrinterName, m_cmd.m_szPortName, m_cmd.m_szDriverName))
        return FALSE;
    m_frame->SetFlags(m_cmd.m_fRemove, m_cmd.m_fIconInstall);

    const int iResult = m_frame->StartUp();
    WriteDebugLogNumber(L"MainFrame.StartUp() : Result", iResult);
    if (iResult == 1) {
        ShowWindow(m_frame->Window(), SW_HIDE);
        UpdateWindow(m_frame->Window());
        return TRUE;
    }
    if (iResult == -1) {
        DeleteStartupReg(m_cmd.m_szPrinterName, m_cmd.m_szCmdFilePath);
        CWStr file = m_cmd.m_szCmdFilePath;
        m_cmd.DeleteCmdFile(file);
        m_frame->DisableIconReg();
    }
    Close();
    return FALSE;
}

void CTrayIconApp::Close() {
    if (!m_frame) return;
    if (IsWindow(m_frame->Window())) ::DestroyWindow(m_frame->Window());
    m_frame->DestroyWindow();
    m_frame.reset();
}

void CTrayIconApp::DeleteStartupReg(LPCWSTR lpszPrinter, LPCWSTR lpszCommandFile) {
    CTraceLog log(L"CTrayIconApp::DeleteStartupReg");
    if (lpszPrinter && *lpszPrinter) {
        DeleteStartupRunValue(lpszPrinter);
        return;
    }
    if (!lpszCommandFile || !*lpszCommandFile) return;
    CRegistryKey run(HKEY_CURRENT_USER, kRunKeyPath, FALSE, KEY_READ);
    for (DWORD i = 0;; ++i) {
        const CWStr name = run.EnumValue(i);
        if (name.IsEmpty()) return;
        StartupRunValue value;
        if (!value.Parse(ReadStartupRunValue(name).c_str())) continue;
        // The command file the program was started with, by full path or by bare name.
        const std::wstring file = value.commandFile;
        const std::wstring given = lpszCommandFile;
        if (file == given ||
            (file.size() > given.size() && file.compare(file.size() - given.size(), given.size(), given) == 0 &&
             file[file.size() - given.size() - 1] == L'\\')) {
            DeleteStartupRunValue(name);
            return;
        }
    }
}
