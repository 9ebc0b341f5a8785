// PrDisplaySpoolJob: the printer's print-queue window.
#include <windows.h>

#include "CTraceLog.h"
#include "DriverRegistrySwitch.h"
#include "PrinterQueue.h"

extern "C" __declspec(dllexport) int WINAPI PrDisplaySpoolJob(LPCWSTR PrinterName, HWND hParent) {
    CTraceLog log(L"PrDisplaySpoolJob()");
    EnableDriverRegistry(DRIVER_REGISTRY_BY_PRINTER, PrinterName);
    int iResult = -1;
    if (PrinterName && *PrinterName) {
        OpenPrinterQueue(hParent, PrinterName);
        iResult = 0;
    }
    DisableDriverRegistry();
    log.Print(L"exit : %d\n", iResult);
    return iResult;
}
