/*
 * Finds an agent control library through the printer's driver settings, binds its four functions
 * and runs install, start and uninstall requests on them. Load comes first: until it succeeds,
 * Request, Install and Check return -1. Request runs Execute on the calling thread or passes it to
 * the single worker, with the arguments handed over in members.
 */
#include "CWardelControl.h"

#include "CAStr.h"
#include "CDatReader.h"
#include "CTraceLog.h"
#include "DriverPaths.h"

CWardelControl::CWardelControl() { m_lock.Initialize(); }

CWardelControl::~CWardelControl() { m_worker.Join(); }

BOOL CWardelControl::GetControlDllPath(LPCWSTR lpszDriver, LPCWSTR lpszPrinter, LPWSTR lpszPath) {
    lpszPath[0] = L'\0';
    const CWStr key = GetDriverDefinitionKey(lpszDriver);
    if (key.IsEmpty() || key.GetLength() >= MAX_PATH || !lpszPrinter || !*lpszPrinter) return FALSE;
    CDatReader reader;
    if (reader.GetPrivateRegNumber(lpszPrinter, key, L"WardelType") != 1) return FALSE;
    const CWStr path = reader.GetPrivateRegString(lpszPrinter, key, L"WardelControlDll");
    return !path.IsEmpty() && CopyToBuffer(lpszPath, MAX_PATH, path);
}

BOOL CWardelControl::BindLibrary(LPCWSTR lpszDriver, LPCWSTR lpszPrinter) {
    // Once a library is bound it stays for the object's life; a later Load with another driver
    // changes only the printer name.
    if (m_library.IsLoaded()) return TRUE;
    WCHAR path[MAX_PATH];
    if (!GetControlDllPath(lpszDriver, lpszPrinter, path)) return FALSE;
    // Held locally until all four functions are found, so after a failure m_library is still empty
    // and the next Load tries again.
    CModuleOwner library(path);
    if (!BindProcTable(library.Get(), {{"InstallWardel", m_pfnInstall},
                                       {"StartWardel", m_pfnStart},
                                       {"CheckWardel", m_pfnCheck},
                                       {"UninstallWardel", m_pfnUninstall}}))
        return FALSE;
    m_library = std::move(library);
    return TRUE;
}

BOOL CWardelControl::Load(LPCWSTR lpszDriver, LPCWSTR lpszPrinter) {
    CTraceLog log(L"CWardelControl::Load");
    // Cleared first, so a failed Load leaves the object unusable instead of tied to the previous
    // printer.
    m_szPrinter[0] = L'\0';
    m_bUsable = FALSE;
    if (!BindLibrary(lpszDriver, lpszPrinter) || !CopyToBuffer(m_szPrinter, MAX_PATH, lpszPrinter)) return FALSE;
    m_bUsable = TRUE;
    return TRUE;
}

int CWardelControl::Request(int nType, HWND hReplyWnd, UINT uReplyMsg) {
    if (!m_bUsable) return -1;
    if (!hReplyWnd || !uReplyMsg) {
        Execute(nType, hReplyWnd, uReplyMsg);
        return 1;
    }
    // Waits for the previous request, because its worker reads the members written next. The
    // caller is blocked meanwhile.
    m_worker.Join();
    m_nType = nType;
    m_hReplyWnd = hReplyWnd;
    m_uReplyMsg = uReplyMsg;
    // A worker that cannot start leaves the request undone: it is run here instead, and its
    // reply is posted all the same.
    if (!m_worker.Start(WorkerMain, this)) {
        Execute(nType, hReplyWnd, uReplyMsg);
        return 1;
    }
    return 0;
}

void CWardelControl::WorkerMain(void* pContext) {
    CWardelControl* self = static_cast<CWardelControl*>(pContext);
    self->Execute(self->m_nType, self->m_hReplyWnd, self->m_uReplyMsg);
}

int CWardelControl::Execute(int nType, HWND hReplyWnd, UINT uReplyMsg) {
    CTraceLog log(L"CWardelControl::Execute");
    int nResult = 0;
    switch (nType) {
    case kRequestInstall:
        Install();  // reported as 0 whatever the library answered
        break;
    case kRequestInstallAndStart: nResult = InstallAndStart(); break;
    case kRequestUninstall: nResult = Uninstall(); break;
    // An unknown type does nothing, yet it is still answered with result 0.
    default: break;
    }
    log.Print(L"type %d -> %d\n", nType, nResult);
    if (hReplyWnd && uReplyMsg) PostMessageW(hReplyWnd, uReplyMsg, nType, nResult);
    return nResult;
}

int CWardelControl::Install() {
    if (!m_bUsable) return -1;
    CCriticalLockScope lock(m_lock);
    // The temporary 8-bit name lives until the call returns.
    return m_pfnInstall(CAStr(m_szPrinter));
}

int CWardelControl::Check(int* pnState) {
    if (!m_bUsable || !pnState) return -1;
    CCriticalLockScope lock(m_lock);
    return m_pfnCheck(CAStr(m_szPrinter), pnState);
}

// Starts the agent only when Check returns 0 and reports state 0; with state 1, for example, it
// returns 0 without a start. Install's own result is ignored.
int CWardelControl::InstallAndStart() {
    Install();
    int nState = 0;
    if (!m_bUsable || Check(&nState) != 0 || nState != 0) return 0;
    // Taken only now, since Install and Check each enter and leave the lock themselves.
    CCriticalLockScope lock(m_lock);
    return m_pfnStart(CAStr(m_szPrinter), 1);
}

int CWardelControl::Uninstall() {
    if (!m_bUsable) return -1;
    CCriticalLockScope lock(m_lock);
    return m_pfnUninstall(CAStr(m_szPrinter));
}
