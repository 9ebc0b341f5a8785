// The shell's printer-queue command behind one replaceable call: Wine does not implement
// SHInvokePrinterCommandW (it ends the process), so tests put a recorder in its place.
#pragma once
#include <windows.h>

// Opens the printer's queue window modally over the parent; TRUE when it opened.
using PrinterQueueOpener = BOOL (*)(HWND hParent, LPCWSTR lpszPrinterName);
BOOL OpenPrinterQueue(HWND hParent, LPCWSTR lpszPrinterName);
// Replaces the call (null puts the shell's back); returns the one it replaced.
PrinterQueueOpener SetPrinterQueueOpener(PrinterQueueOpener pfnOpener);
