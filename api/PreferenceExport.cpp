// PrStartPreference: the monitoring preferences of a printer, and what a confirmed dialog
// does to the printer's tray program.
#include <windows.h>

#include <memory>

#include "CDatReader.h"
#include "CKlvEnvDlg2.h"
#include "CTraceLog.h"
#include "DriverPaths.h"
#include "ExportScope.h"
#include "TrayProgramStart.h"

namespace {

// The promotion variant when the driver's "SMRT_QUORIL" names an existing file or, without
// that definition, when the model profile has a "QuorilJpSiteNum".
bool UsesPromotionDialog(LPCWSTR lpszPrinter, LPCWSTR lpszDriver, LPCWSTR lpszModelID, LPCWSTR lpszProfile) {
    const CWStr strQuoril =
        CDatReader().GetPrivateRegString(lpszPrinter, GetDriverDefinitionKey(lpszDriver), L"SMRT_QUORIL");
    if (!strQuoril.IsEmpty()) return IsFileExist(strQuoril) != FALSE;
    WCHAR szSite[MAX_PATH] = {};
    GetPrivateProfileStringW(lpszModelID, L"QuorilJpSiteNum", L"", szSite, MAX_PATH, lpszProfile);
    return szSite[0] != L'\0';
}

}  // namespace

// 0 confirmed, 1 cancelled, 253 any other end of the dialog, 255 it could not be initialised.
int KelvanoSetting(LPCWSTR lpszPrinter, LPCWSTR lpszDriver, LPCWSTR lpszPort, LPCWSTR lpszModelID, LPCWSTR lpszProfile,
                   LPCWSTR lpszResource) {
    CTraceLog log(L"KelvanoSetting");
    std::unique_ptr<CKlvEnvDlg> dlg = UsesPromotionDialog(lpszPrinter, lpszDriver, lpszModelID, lpszProfile)
                                          ? std::make_unique<CKlvEnvDlg2>()
                                          : std::make_unique<CKlvEnvDlg>();
    dlg->SetNames(lpszPrinter, lpszDriver, lpszPort, lpszModelID, lpszProfile, lpszResource);
    dlg->Initialize();
    if (!dlg->IsInitialized()) return 255;
    const INT_PTR iResult = dlg->DoModal();
    log.Print(L"dialog result %d\n", static_cast<int>(iResult));
    if (iResult == IDOK) {
        const int bTrayIcon = dlg->GetTrayIconEnable();
        RegStartupEntry(bTrayIcon, lpszPrinter, lpszDriver, lpszPort, lpszModelID);
        StartTrayIconExe(bTrayIcon, lpszPrinter, lpszDriver, lpszPort, lpszModelID);
        return 0;
    }
    return iResult == IDCANCEL ? 1 : 253;
}

extern "C" __declspec(dllexport) int WINAPI
    PrStartPreference(LPCWSTR PrinterName, LPCWSTR DriverName, LPCWSTR PortName, LPCWSTR ModelID, LPCWSTR DatFileName,
                      LPCWSTR ResourceName) {
    CExportScope scope(ExportId::PrStartPreference,
                       {.printer = PrinterName, .driver = DriverName, .port = PortName, .model = ModelID},
                       {.profile = DatFileName, .resource = ResourceName});
    if (scope.Refused()) return scope.Exit(1);
    scope.Log().Print(L"printer [%s] resource [%s]\n", PrinterName ? PrinterName : L"",
                      ResourceName ? ResourceName : L"");
    if (PrinterName && IsMonitorMasked(PrinterName)) return scope.Exit(1);
    if (scope.RefillResult() < 0) return scope.Exit(1);
    return scope.Exit(KelvanoSetting(PrinterName, DriverName, PortName, ModelID, DatFileName, ResourceName));
}
