/*
 * Finds the driver's LMW module through the printer's data file, runs it and relays one path query
 * to it. Init must succeed before GetLibraryPath will answer; both share the handle that
 * LMWInitialize fills in, and the destructor gives it back.
 */
#include "CLmwModule.h"

#include "CTraceLog.h"
#include "DriverDataFile.h"
#include "DriverPaths.h"
#include "PrinterDriverInfo.h"

CLmwModule::~CLmwModule() {
    // This body runs before m_module is destroyed, so the procedure's code is still mapped when it
    // is called.
    if (m_pfnUnInitialize && m_hLmw) m_pfnUnInitialize(m_hLmw);
}

BOOL CLmwModule::Init(LPCWSTR lpszPrinter, LPCWSTR lpszDriver, LPCWSTR lpszModel) {
    CTraceLog log(L"CLmwModule::Init");
    // Once a module is loaded, further calls repeat the first outcome and ignore their arguments.
    if (m_module.IsLoaded()) return m_bInitialized;
    m_strPrinter = lpszPrinter;
    m_strDriver = lpszDriver;
    m_strModel = lpszModel;
    CPrinterDriverInfo info;
    if (!info.LoadByPrinter(lpszPrinter, 2)) return FALSE;
    m_strDataFile = info.DataFile();
    if (m_strDataFile.IsEmpty()) return FALSE;
    CWStr name = ReadDriverDataValue(m_strDataFile, L"LMWModuleI", MAX_PATH);
    if (name.IsEmpty()) return FALSE;
    WCHAR installPath[MAX_PATH];
    if (!GetInstallPath(installPath, MAX_PATH, lpszDriver, lpszModel, lpszPrinter)) return FALSE;
    m_strModulePath.Format(L"%s%s", installPath, static_cast<LPCWSTR>(name));
    // MAX_PATH counts the NUL, so 259 characters is the longest path accepted.
    if (m_strModulePath.GetLength() >= MAX_PATH || !IsFileExist(m_strModulePath)) return FALSE;
    m_module = CModuleOwner(m_strModulePath);
    if (!BindProcTable(m_module.Get(), {{"LMWInitialize", m_pfnInitialize},
                                        {"LMWUnInitialize", m_pfnUnInitialize},
                                        {"LMWGetLibraryPath", m_pfnGetLibraryPath},
                                        {"LMWGetInformation", m_pfnGetInformation}})) {
        return FALSE;
    }
    InitRecord record{m_strDriver, m_strDataFile, 0xFFFF};
    m_bInitialized = m_pfnInitialize(1, &record, &m_hLmw) == 1;
    log.Print(L"LMW module %s: %d\n", static_cast<LPCWSTR>(m_strModulePath), m_bInitialized);
    return m_bInitialized;
}

BOOL CLmwModule::GetLibraryPath(LPCWSTR lpszSection, LPCWSTR lpszKey, LPWSTR lpszOut, DWORD cchOut) {
    if (!m_bInitialized || !lpszOut || cchOut == 0) return FALSE;
    lpszOut[0] = L'\0';
    // The module gets a copy of the size to change; cchOut keeps the true bound for the
    // termination below.
    DWORD cchSize = cchOut;
    if (m_pfnGetLibraryPath(m_hLmw, lpszSection, lpszKey, lpszOut, &cchSize) != 1) {
        lpszOut[0] = L'\0';
        return FALSE;
    }
    lpszOut[cchOut - 1] = L'\0';  // an answer without a NUL is cut off at the buffer's end
    return TRUE;
}
