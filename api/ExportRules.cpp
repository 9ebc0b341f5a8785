#include "ExportRules.h"

#include "CTraceLog.h"
#include "DriverRegistrySwitch.h"
#include "ModuleGlobals.h"
#include "LibraryState.h"
#include "SafeLibraryLoad.h"

int RefillPrinterInformation(LPCWSTR lpszPrinterName, LPCWSTR lpszDriverName, LPCWSTR lpszPortName,
                             LPCWSTR lpszModelID, LPCWSTR lpszDatFileName, LPCWSTR lpszResourceName) {
    CTraceLog log(L"RefillPrinterInformation()");
    int iResult = pBaseInfo->SetPrinterInformation(lpszPrinterName, lpszDriverName, lpszPortName, lpszModelID,
                                                   lpszDatFileName, lpszResourceName, nullptr);
    log.Print(L"printer [%s] driver [%s] port [%s] model [%s] : %d\n", lpszPrinterName ? lpszPrinterName : L"",
              lpszDriverName ? lpszDriverName : L"", lpszPortName ? lpszPortName : L"",
              lpszModelID ? lpszModelID : L"", iResult);
    return iResult;
}

CRedirectionBracket::CRedirectionBracket(int iMode, LPCWSTR lpszName)
    : m_iResult(EnableDriverRegistry(iMode, lpszName)) {}

CRedirectionBracket::~CRedirectionBracket() { DisableDriverRegistry(); }

CResourceLoan::CResourceLoan(LPCWSTR lpszResourcePath, LPCWSTR lpszBitmapPath) {
    if (lpszResourcePath && *lpszResourcePath) m_hResource = LoadLibrarySafely(lpszResourcePath);
    if (!m_hResource) return;
    if (lpszBitmapPath && *lpszBitmapPath) m_hBitmap = LoadLibrarySafely(lpszBitmapPath);
    LendResourceModules(m_hResource, m_hBitmap);
}

CResourceLoan::~CResourceLoan() {
    if (!m_hResource) return;
    RestoreResourceModules();
    if (m_hBitmap) FreeLibrary(m_hBitmap);
    FreeLibrary(m_hResource);
}
