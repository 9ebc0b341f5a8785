// A start with /R ends the printer's running tray program wherever it is recorded, and a running
// program answers the question of such a start whether it is the printer's.
#include "CMainFrame.h"

#include <vector>

#include "CTraceLog.h"
#include "DebugLog.h"
#include "SharedPrinterMap.h"

namespace {

BOOL CALLBACK CollectTrayWindow(HWND hWnd, LPARAM lParam) {
    if (IsMapSlotWindow(hWnd, APPSEL_TRAYICON)) reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hWnd);
    return TRUE;
}

int LogNumber(HWND hWnd) { return static_cast<int>(reinterpret_cast<INT_PTR>(hWnd)); }

}  // namespace

void CMainFrame::EndPrinterProgram() {
    CTraceLog log(L"CMainFrame::EndPrinterProgram");
    std::vector<HWND> programs;
    WriteDebugLog(L"enter : EndPrinterProgram");
    WCHAR szMapName[MAX_PATH];
    if (GetMapFileName(TargetName().c_str(), szMapName) != 0) {
        WriteDebugLogPair(L"CMainFrame::EndPrinterProgram : map", szMapName);
        // Under the lock a starting program's claim is complete, its window recorded.
        const CPrinterMapLock lock;
        if (const HWND hWnd = FindTrayInMaps(szMapName)) programs.push_back(hWnd);
    }
    WriteDebugLog(L"exit : EndPrinterProgram");
    // Without the spooler the printer's map cannot be named: its program may be recorded in a
    // map that this start does not know. The windows are asked outside the lock, which a
    // starting program may be waiting for before it can answer.
    const BOOL bAnswered = programs.empty() ? AskTrayWindows(programs) : TRUE;
    for (const HWND hWnd : programs) {
        WriteDebugLogNumber(L"CMainFrame::EndPrinterProgram : closes", LogNumber(hWnd));
        HandOver(hWnd);
    }
    if (!programs.empty()) return;
    LPCWSTR pszResult = bAnswered ? L"CMainFrame::EndPrinterProgram : no tray program of the printer runs"
                                  : L"CMainFrame::EndPrinterProgram : not ended: a tray window did not answer";
    WriteDebugLog(pszResult);
    log.Print(L"%s\n", pszResult);
}

BOOL CMainFrame::AskTrayWindows(std::vector<HWND>& programs) const {
    std::vector<HWND> windows;
    EnumWindows(CollectTrayWindow, reinterpret_cast<LPARAM>(&windows));
    const std::wstring& name = TargetName();
    COPYDATASTRUCT question{kTrayPrinterQuestion, static_cast<DWORD>(name.size() * sizeof(WCHAR)),
                            const_cast<wchar_t*>(name.c_str())};
    BOOL bAnswered = TRUE;
    for (const HWND hWnd : windows) {
        if (hWnd == m_hWnd) continue;
        DWORD_PTR dwAnswer = 0;
        // The wait handles messages sent to this thread, so that two such starts asking each
        // other both get their answer.
        if (SendMessageTimeoutW(hWnd, WM_COPYDATA, reinterpret_cast<WPARAM>(m_hWnd),
                                reinterpret_cast<LPARAM>(&question), SMTO_ABORTIFHUNG, m_timings.dwAskWindowMs,
                                &dwAnswer)) {
            if (static_cast<LRESULT>(dwAnswer) == kTrayPrinterAnswer) programs.push_back(hWnd);
        } else if (IsWindow(hWnd)) {
            WriteDebugLogNumber(L"CMainFrame::EndPrinterProgram : no answer from tray window", LogNumber(hWnd));
            bAnswered = FALSE;
        }
    }
    return bAnswered;
}

LRESULT CMainFrame::OnCopyData(const COPYDATASTRUCT* pData) const {
    if (!m_fPrinterProgram || !pData || pData->dwData != kTrayPrinterQuestion || !pData->lpData) return 0;
    // Any program can send the message: the name is read only within the data it came with.
    const std::wstring& name = TargetName();
    if (name.empty() || pData->cbData != name.size() * sizeof(WCHAR)) return 0;
    const int iLen = static_cast<int>(name.size());
    const bool bMine =
        CompareStringOrdinal(static_cast<LPCWSTR>(pData->lpData), iLen, name.c_str(), iLen, TRUE) == CSTR_EQUAL;
    return bMine ? kTrayPrinterAnswer : 0;
}
