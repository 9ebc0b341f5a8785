// Base of the cartridge-chip checks: a hidden modeless dialog (template 107) whose window takes
// the worker thread's messages. When the dialog cannot be made, the check runs without a window
// and its handler is called on the worker thread, while the owner waits for that thread.
#pragma once
#include <windows.h>

#include <atomic>

#include "CDrakHiddenDlg.h"
#include "CTqCmdChnl.h"
#include "CTqStatChannel.h"

// Result codes of the checks.
constexpr int DRAK_OK = 0;
constexpr int DRAK_ERR_NO_PRINTER = -51;
constexpr int DRAK_ERR_NO_OBJECT = -59;
constexpr int DRAK_ERR_NO_CHANNEL = -61;
constexpr int DRAK_ERR_DISABLED = -62;
constexpr int DRAK_ERR_STATUS = -63;
constexpr int DRAK_ERR_NO_SLOT = -64;
constexpr int DRAK_ERR_EXCHANGE = -65;
constexpr int DRAK_ERR_UNREADABLE = -66;
constexpr int DRAK_ERR_RUN = -99;

// Pauses of the chip checks: after the command thread starts, before a slot is asked again on
// a print server, and those of their status and command threads.
struct DrakCheckPauses {
    DWORD dwSettleMs = 800;
    DWORD dwResendMs = 1500;
    StatusThreadPauses status;
    CommandThreadPauses command;
};

class CDrakCheckDlg : public CDrakHiddenDlg {
public:
    ~CDrakCheckDlg() override = default;

    // The owner clears it before the check to run without a window.
    void SetUseWindow(BOOL bUseWindow) { m_bUseWindow = bUseWindow; }
    BOOL UsesWindow() const { return m_bUseWindow; }
    int GetResult() const { return m_iResult; }

    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

    // The worker threads' callback: the check's handler on the worker thread.
    static void CallHandlerSlot(void* pUserData, UINT uMsg, WPARAM wParam, LPARAM lParam);

protected:
    CDrakCheckDlg() = default;

    // Runs the hidden dialog, or the check without a window when the dialog cannot be made.
    void RunCheck();
    // Ends the check: sets the done flag, stops the worker (waiting for it only when it reports
    // to the window) and ends the dialog.
    void EndCheck();
    void Fail(int iResult) {
        m_iResult = iResult;
        EndCheck();
    }
    BOOL IsDone() const { return m_bDone.load(); }

    // Starts the check's channel work; FALSE (with the result code set) when it cannot.
    virtual BOOL OnInitCheck() = 0;
    // A worker's message; TRUE when handled.
    virtual BOOL OnWorkerMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) = 0;
    virtual void StopWorker(BOOL bWait) = 0;
    virtual void WaitForWorker() = 0;

    int m_iResult = DRAK_OK;
    std::atomic<BOOL> m_bDone{FALSE};

private:
    BOOL m_bUseWindow = TRUE;
};
