/*
 * Refills the module-wide printer information through pBaseInfo, traces the names with the outcome
 * and hands the result back unchanged, so that the caller can act on a negative one.
 */
#include "ExportRules.h"

#include "CTraceLog.h"
#include "ModuleGlobals.h"

int RefillPrinterInformation(LPCWSTR lpszPrinterName, LPCWSTR lpszDriverName, LPCWSTR lpszPortName,
                             LPCWSTR lpszModelID, LPCWSTR lpszDatFileName, LPCWSTR lpszResourceName) {
    CTraceLog log(L"RefillPrinterInformation()");
    int iResult = pBaseInfo->SetPrinterInformation(lpszPrinterName, lpszDriverName, lpszPortName, lpszModelID,
                                                   lpszDatFileName, lpszResourceName, nullptr);
    // Null names are printed as empty text, because %s needs a valid string.
    log.Print(L"printer [%s] driver [%s] port [%s] model [%s] : %d\n", lpszPrinterName ? lpszPrinterName : L"",
              lpszDriverName ? lpszDriverName : L"", lpszPortName ? lpszPortName : L"",
              lpszModelID ? lpszModelID : L"", iResult);
    return iResult;
}
