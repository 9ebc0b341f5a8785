// The export that runs the printer's status window on the host's thread.
#include <windows.h>

#include "CDetail.h"
#include "CEntryIconDlg.h"
#include "CRegistryKey.h"
#include "CTempFile.h"
#include "CTraceLog.h"
#include "DriverPaths.h"
#include "ExportScope.h"
#include "CModelSettings.h"
#include "ModuleState.h"
#include "ProgramStart.h"
#include "StatusWindowState.h"

namespace {

// Starts the launcher to ask about the logon entry when the printer's tray icon is enabled
// but has no logon entry and the question is not open already.
void PromptLogonEntry(LPCWSTR lpszPrinterName, LPCWSTR lpszPortName) {
    CTraceLog log(L"PromptLogonEntry");
    CRegistryKey key(HKEY_CURRENT_USER, pBaseInfo->CurrentUserKey, FALSE, KEY_QUERY_VALUE | KEY_SET_VALUE);
    if (!key.IsOpen() || key.QueryDWORD(L"TrayIconEnable", 0) == 0) return;
    LPCWSTR lpszName = lpszPrinterName && *lpszPrinterName ? lpszPrinterName : (lpszPortName ? lpszPortName : L"");
    CRegistryKey run(HKEY_CURRENT_USER, L"software\\Microsoft\\Windows\\CurrentVersion\\Run", FALSE, KEY_READ);
    if (!run.IsOpen() || !run.QueryString(lpszName).IsEmpty()) return;
    WCHAR szLauncher[MAX_PATH] = {};
    if (!GetDriverExePath(szLauncher, MAX_PATH, L"Z_KRUN", L"klvlaunch.EXE", pBaseInfo->DriverName, pBaseInfo->ModelID,
                          pBaseInfo->PrinterName) ||
        CEntryIconDlg::MultiEntryIconDlgCheck(lpszPrinterName)) {
        return;
    }
    const CWStr strPrinter = lpszPrinterName ? lpszPrinterName : L"";
    CWStr strText;
    strText.Format(L"/TD\n/P%d \"%s\"", strPrinter.GetLength(), static_cast<LPCWSTR>(strPrinter));
    CTempFile file;
    DWORD cbWritten = 0;
    if (!file.Write(static_cast<LPCWSTR>(strText), (strText.GetLength() + 1) * sizeof(WCHAR), &cbWritten)) return;
    const CWStr strCommand = CWStr(L"\"") + szLauncher + L"\" /FU \"" + file.GetPath() + L"\"";
    if (!Execute(strCommand)) {
        log.Print(L"Kick Error Entry icon dialog\n");
        file.Delete();
    }
}

}  // namespace

extern "C" __declspec(dllexport) int WINAPI
    PrStartView(int ViewType, LPCWSTR PrinterName, LPCWSTR DriverName, LPCWSTR PortName, LPCWSTR ModelID,
                LPCWSTR DatFileName, LPCWSTR ResourceName, const BYTE* pExtra, UINT cbExtra) {
    // The names are checked by the scope and refilled after the masked-printer test.
    const ExportNames names{.printer = PrinterName,
                            .driver = DriverName,
                            .port = PortName,
                            .model = ModelID,
                            .profile = DatFileName,
                            .resource = ResourceName};
    CExportScope scope(ExportId::PrStartView, names);
    if (scope.Refused()) return scope.Exit(1);
    scope.Log().Print(L"type %d printer [%s] resource [%s]\n", ViewType, PrinterName ? PrinterName : L"",
                      ResourceName ? ResourceName : L"");
    if (PrinterName && IsMonitorMasked(PrinterName)) return scope.Exit(1);
    if (scope.Refill(names) < 0) return scope.Exit(1);
    // Only the library the host names: an empty name refuses even when the refill found one.
    if (!ResourceName || !*ResourceName || !scope.LendResources(ResourceName, pBaseInfo->BmpResName))
        return scope.Exit(1);
    PromptLogonEntry(PrinterName, PortName);
    // The refill found the profile when the host named none.
    const CWStr strProfile = DatFileName && *DatFileName ? CWStr(DatFileName) : pBaseInfo->ProfileName;
    LoadModelSettings(ModelID, strProfile);
    CurrentDriverKey() = pBaseInfo->KlvDriverKey;
    {
        CDetail detail;
        StatusWindowState().CurrentDetail = &detail;
        detail.DoModal(PrinterName, PortName, ModelID, strProfile, ViewType, pExtra, cbExtra,
                       GetResourceModuleHandle());
        // The window's end joined the watchdog, so no emergency call can reach the object now.
        StatusWindowState().CurrentDetail = nullptr;
    }
    return scope.Exit(0);
}
