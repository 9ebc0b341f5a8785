/*
 * Sends queue requests through g_pfnOpener, which starts as the shell's command and can be swapped
 * at run time.
 */
#include "PrinterQueue.h"

#include <shellapi.h>

namespace {

BOOL ShellOpenQueue(HWND hParent, LPCWSTR lpszPrinterName) {
    return SHInvokePrinterCommandW(hParent, PRINTACTION_OPEN, lpszPrinterName, nullptr, TRUE);
}

PrinterQueueOpener g_pfnOpener = ShellOpenQueue;

}  // namespace

BOOL OpenPrinterQueue(HWND hParent, LPCWSTR lpszPrinterName) { return g_pfnOpener(hParent, lpszPrinterName); }

PrinterQueueOpener SetPrinterQueueOpener(PrinterQueueOpener pfnOpener) {
    PrinterQueueOpener pfnOld = g_pfnOpener;
    // Null falls back to ShellOpenQueue, so OpenPrinterQueue can call the pointer unchecked.
    g_pfnOpener = pfnOpener ? pfnOpener : ShellOpenQueue;
    return pfnOld;
}
