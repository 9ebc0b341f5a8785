// Drives the maker's status-agent control library for one printer: installs, starts, checks
// and uninstalls the agent, either at once on the caller's thread or on a worker thread that
// reports back with a window message. The driver definitions name the library (WardelType 1,
// WardelControlDll its full path); every call into it runs under one lock, with the printer
// name as 8-bit text.
#pragma once
#include <windows.h>

#include "CCriticalLock.h"
#include "CModuleOwner.h"
#include "CWStr.h"
#include "CWorkerThread.h"

// Sent by the worker when a request has run: wParam the request type, lParam its result.
#define WM_AGENTCONTROLMESSAGE (WM_USER + 0x0B)

class CWardelControl {
public:
    enum RequestType : int {
        kRequestInstall = 1,          // install the agent
        kRequestInstallAndStart = 2,  // install it, then start it when it does not run
        kRequestUninstall = 3,        // uninstall it
    };

    CWardelControl();
    // Waits, without a limit, for a running request before the library is freed.
    virtual ~CWardelControl();
    CWardelControl(const CWardelControl&) = delete;
    CWardelControl& operator=(const CWardelControl&) = delete;

    // Binds the driver's control library (once) and keeps the printer name; TRUE when usable.
    BOOL Load(LPCWSTR lpszDriver, LPCWSTR lpszPrinter);
    BOOL IsUsable() const { return m_bUsable; }
    // The library's path from the driver definitions, into a buffer of MAX_PATH characters:
    // WardelType must be 1 and WardelControlDll must be set and fit. FALSE leaves it empty.
    static BOOL GetControlDllPath(LPCWSTR lpszDriver, LPCWSTR lpszPrinter, LPWSTR lpszPath);

    // -1 not usable; 1 run at once (no reply window or message); 0 handed to the worker thread,
    // which posts the reply message when the request has run.
    int Request(int nType, HWND hReplyWnd, UINT uReplyMsg);
    // Runs the request on this thread and posts the reply message when window and message are
    // given; returns the request's result.
    int Execute(int nType, HWND hReplyWnd, UINT uReplyMsg);
    // InstallWardel's result; -1 when not usable.
    int Install();
    // CheckWardel's result (0: the state is valid; state 0 not running, 1 or 2 monitoring
    // allowed); -1 when not usable.
    int Check(int* pnState);

private:
    using InstallFn = int(WINAPI*)(LPCSTR lpszPrinter);
    using StartFn = int(WINAPI*)(LPCSTR lpszPrinter, int nMode);
    using CheckFn = int(WINAPI*)(LPCSTR lpszPrinter, int* pnState);
    using UninstallFn = int(WINAPI*)(LPCSTR lpszPrinter);

    static void WorkerMain(void* pContext);
    BOOL BindLibrary(LPCWSTR lpszDriver, LPCWSTR lpszPrinter);
    int InstallAndStart();
    int Uninstall();

    WCHAR m_szPrinter[MAX_PATH] = {};
    BOOL m_bUsable = FALSE;
    CModuleOwner m_library;
    InstallFn m_pfnInstall = nullptr;
    StartFn m_pfnStart = nullptr;
    CheckFn m_pfnCheck = nullptr;
    UninstallFn m_pfnUninstall = nullptr;
    CCriticalLock m_lock;
    // The pending request, written before the worker starts and left alone while it runs.
    int m_nType = 0;
    HWND m_hReplyWnd = nullptr;
    UINT m_uReplyMsg = 0;
    // Last, so that it is stopped before the library and the lock go.
    CWorkerThread m_worker;
};
