// PrDisplaySpoolJob: the printer's print-queue window.
#include <windows.h>

#include "ExportScope.h"
#include "PrinterQueue.h"

extern "C" __declspec(dllexport) int WINAPI PrDisplaySpoolJob(LPCWSTR PrinterName, HWND hParent) {
    CExportScope scope(ExportId::PrDisplaySpoolJob, {.printer = PrinterName});
    // A null or empty name ends with -1 before the shell is asked.
    if (scope.Refused() || !PrinterName || !*PrinterName) return scope.Exit(-1);
    // The result is dropped: the caller gets 0 even when no window opened.
    OpenPrinterQueue(hParent, PrinterName);
    return scope.Exit(0);
}
