// PrEntryIconDlg: asks the user whether the printer's notification-area icon should be added
// and started at logon, and acts on the answer.
#include <windows.h>

#include "TrayProgramStart.h"
#include "CEntryIconDlg.h"
#include "CRegistryKey.h"
#include "CTraceLog.h"
#include "ExportScope.h"
#include "ModuleState.h"
#include "Owners.h"

namespace {

// Yes to the question: the tray program at every logon and now.
void AcceptTrayIcon(LPCWSTR lpszPrinter, LPCWSTR lpszDriver, LPCWSTR lpszPort, LPCWSTR lpszModel) {
    RegStartupEntry(1, lpszPrinter, lpszDriver, lpszPort, lpszModel);
    StartTrayIconExe(1, lpszPrinter, lpszDriver, lpszPort, lpszModel);
}

}  // namespace

extern "C" __declspec(dllexport) int WINAPI
    PrEntryIconDlg(LPCWSTR PrinterName, LPCWSTR DriverName, LPCWSTR PortName, LPCWSTR ModelID) {
    CExportScope scope(ExportId::PrEntryIconDlg,
                       {.printer = PrinterName, .driver = DriverName, .port = PortName, .model = ModelID});
    if (scope.RefillResult() < 0) return scope.Exit(-1);
    if (!scope.LendResources(pBaseInfo->ResourceName, pBaseInfo->BmpResName) || !GetBitmapModuleHandle()) {
        scope.Log().Print(L"no resource or bitmap library\n");
        return scope.Exit(-1);
    }
    CRegistryKey key(HKEY_CURRENT_USER, pBaseInfo->CurrentUserKey, FALSE, KEY_READ | KEY_SET_VALUE);
    // An empty path (the refill could not make the printer's key) opens the hive's root.
    if (pBaseInfo->CurrentUserKey.IsEmpty() || !key.IsOpen()) {
        scope.Log().Print(L"no monitoring key\n");
        return scope.Exit(-1);
    }
    HANDLE hMutex = nullptr;
    if (!CEntryIconDlg::CreateMutex(pBaseInfo->PrinterName, &hMutex)) {
        scope.Log().Print(L"the question is open already\n");
        return scope.Exit(-1);
    }
    CScopedHandle mutex(hMutex);
    CEntryIconDlg dlg;
    dlg.SetFrames({501, 500});
    const int iAnswer = dlg.DoModal();
    scope.Log().Print(L"answer %d\n", iAnswer);
    // A quit for the host's loop closed the question: no answer, nothing written.
    if (iAnswer == CBaseDlg::kEndedFromOutside) return scope.Exit(0);
    if (iAnswer == 1)
        AcceptTrayIcon(PrinterName, DriverName, PortName, ModelID);
    else
        key.SetDWORD(L"TrayIconEnable", 0);
    return scope.Exit(0);
}
