// Exports of ink ordering for the driver's ink-order program: the ink-order dialog and ink
// ordering for every printer of the driver.
#include <windows.h>

#include "BuyNowLinks.h"
#include "CInkOrderDialog.h"
#include "DriverPaths.h"
#include "ExportScope.h"
#include "IconRegistration.h"
#include "Owners.h"
#include "PrinterFunctions.h"
#include "SameDriverInkOrder.h"
#include "OrdinalText.h"

// The ink-order program's request: the mode and the per-ink texts of its command file.
struct InkOrderPopupParam {
    LPCWSTR Mode;     // "MENU", "AUTO20", "AUTO10", "AUTO05" or "AUTO00" (any case)
    LPCWSTR InkLeft;  // emptied for "MENU"
    LPCWSTR ColorNotifyCode;
    LPCWSTR Extra;  // the ink codes; may be null
};

namespace {

bool IsEmptyText(LPCWSTR p) { return !p || !*p; }

// The order type of a mode; 0 for an unknown one.
int OrderTypeOfMode(LPCWSTR lpszMode) {
    struct ModeRow {
        LPCWSTR lpszMode;
        int iOrderType;
    };
    constexpr ModeRow kModes[] = {{L"MENU", kOrderTypeMenu},
                                  {L"AUTO20", kOrderTypeAuto20},
                                  {L"AUTO10", kOrderTypeAuto10},
                                  {L"AUTO05", kOrderTypeAuto05},
                                  {L"AUTO00", kOrderTypeAuto00}};
    if (!lpszMode) return 0;
    for (const ModeRow& row : kModes) {
        if (IsSameTextNoCase(lpszMode, row.lpszMode)) return row.iOrderType;
    }
    return 0;
}

// The file name of the running program; empty when it cannot be had.
CWStr OwnProgramFileName() {
    WCHAR szPath[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(nullptr, szPath, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return CWStr();
    const WCHAR* pName = wcsrchr(szPath, L'\\');
    return CWStr(pName ? pName + 1 : szPath);
}

// Runs the dialog once the program's request is complete: order address, ink tank type and
// resource library found.
void RunInkOrderDialog(LPCWSTR lpszPrinter, LPCWSTR lpszDriver, LPCWSTR lpszPort, LPCWSTR lpszModel,
                       const InkOrderPopupParam& request, CTraceLog& log) {
    const int iOrderType = OrderTypeOfMode(request.Mode);
    if (iOrderType == 0) {
        log.Print(L"unknown mode\n");
        return;
    }
    CWStr orderUrl, inkTankType;
    if (!GetNewInkOrderURL(L"INK_OrderURL", lpszDriver, kUrlByDriverName, orderUrl)) return;
    if (!GetInkTankType(L"InkTankType", lpszPrinter, 1, inkTankType)) return;
    WCHAR szResource[MAX_PATH] = {};
    if (!GetResPath(szResource, MAX_PATH, lpszDriver, lpszModel, lpszPrinter)) return;
    InkOrderDlgParam param{};
    param.PrinterName = lpszPrinter;
    param.DriverName = lpszDriver;
    param.PortName = lpszPort;
    param.ModelID = lpszModel;
    param.OrderType = iOrderType;
    param.InkLeft = iOrderType == kOrderTypeMenu ? L"" : request.InkLeft;
    param.OrderURL = orderUrl;
    param.InkTankType = inkTankType;
    param.ColorNotifyCode = request.ColorNotifyCode;
    param.InkCodes = request.Extra;
    log.Print(L"ColorNotifyCode = %s\n", IsEmptyText(request.ColorNotifyCode) ? L"empty" : request.ColorNotifyCode);
    CInkOrderDlgCall::DoModal(szResource, &param);
}

// Shows the ink-order dialog when the calling program is the printer's ink-order program and
// its dialog is not open for the printer yet.
void CallInkOrder2(LPCWSTR lpszPrinter, LPCWSTR lpszDriver, LPCWSTR lpszPort, LPCWSTR lpszModel,
                   const InkOrderPopupParam& request) {
    CTraceLog log(L"CallInkOrder2");
    if (IsEmptyText(lpszPrinter) || IsEmptyText(lpszDriver) || IsEmptyText(lpszPort) || IsEmptyText(lpszModel)) return;
    if (!IsMyTargetPrinter(lpszPrinter)) {
        log.Print(L"not the printer's ink-order program\n");
        return;
    }
    CWStr program = OwnProgramFileName();
    if (program.IsEmpty()) return;
    WCHAR szKeyName[MAX_PATH] = {};
    if (!GetTargetPrinterKey(lpszPrinter, szKeyName)) {
        if (!CreateDefaultRegistry(lpszPrinter, lpszDriver, lpszModel, lpszPort)) return;
        szKeyName[0] = L'\0';
    }
    // The ink-order reminder tests this name to know the dialog is open for the printer.
    CWStr mutexName = CWStr(L"/P ") + szKeyName + L"/M " + program;
    log.Print(L"Mutex Name : %s\n", static_cast<LPCWSTR>(mutexName));
    CScopedHandle mutex(CreateMutexW(nullptr, FALSE, mutexName));
    if (!mutex.Get() || GetLastError() == ERROR_ALREADY_EXISTS) {
        log.Print(L"the dialog is open already\n");
        return;
    }
    RunInkOrderDialog(lpszPrinter, lpszDriver, lpszPort, lpszModel, request, log);
}

}  // namespace

// Shows the ink-order dialog for the driver's ink-order program.
extern "C" __declspec(dllexport) int WINAPI PrQuorilPopUp(LPCWSTR PrinterName, LPCWSTR DriverName, LPCWSTR PortName,
                                                          LPCWSTR ModelID, const InkOrderPopupParam* pParam) {
    CExportScope scope(ExportId::PrQuorilPopUp,
                       {.printer = PrinterName, .driver = DriverName, .port = PortName, .model = ModelID});
    if (scope.Refused() || !pParam) return scope.Exit(1);
    const InkOrderPopupParam request = *pParam;
    CallInkOrder2(PrinterName, DriverName, PortName, ModelID, request);
    return scope.Exit(1);
}

// Starts the calling program once more for every printer of the driver (mode "MENU" only).
extern "C" __declspec(dllexport) int WINAPI PrQuorSameDrvs(LPCWSTR DriverName, LPCWSTR ModelID, LPCWSTR Mode) {
    CExportScope scope(ExportId::PrQuorSameDrvs, {.driver = DriverName, .model = ModelID});
    if (scope.Refused()) return scope.Exit(1);
    ExecuteInkOrderWithSameDrivers(DriverName, ModelID, Mode);
    return scope.Exit(1);
}
