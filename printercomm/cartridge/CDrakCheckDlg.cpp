/*
 * Runs a cartridge check on the hidden dialog's message loop or, when no window can be made, on
 * the calling thread while it waits for the worker. Messages from either path reach the same
 * OnWorkerMessage, and EndCheck finishes both.
 */
#include "CDrakCheckDlg.h"

#include "CTraceLog.h"

namespace {
// The value EndCheck ends the dialog's loop with.
constexpr int kCheckEnded = 1;
}  // namespace

INT_PTR CDrakCheckDlg::WindowProc(HWND, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_INITDIALOG) {
        m_bDone = FALSE;
        if (!OnInitCheck()) EndCheck();
        return TRUE;
    }
    return OnWorkerMessage(uMsg, wParam, lParam);
}

void CDrakCheckDlg::CallHandlerSlot(void* pUserData, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (pUserData) static_cast<CDrakCheckDlg*>(pUserData)->OnWorkerMessage(uMsg, wParam, lParam);
}

void CDrakCheckDlg::RunCheck() {
    CTraceLog log(L"CDrakCheckDlg::RunCheck");
    if (m_bUseWindow) {
        const int iRun = RunModeless();
        if (iRun == kCheckEnded) return;
        // A loop ended from outside (the window around the check ends) or a failed one.
        if (m_hWnd) {
            log.Print(L"modeless run : %d\n", iRun);
            m_iResult = DRAK_ERR_RUN;
            return;
        }
        log.Print(L"no dialog window: the check runs without one\n");
        m_bUseWindow = FALSE;
    }
    m_bDone = FALSE;
    if (OnInitCheck()) WaitForWorker();
}

void CDrakCheckDlg::EndCheck() {
    m_bDone = TRUE;
    // Without a window the handler calling this may itself run on the worker thread, which cannot
    // wait for its own end, so only the windowed path waits.
    const BOOL bWindow = m_bUseWindow && m_hWnd;
    StopWorker(bWindow);
    if (bWindow) End(kCheckEnded);
}
