// Whether a printer is there, masked, or gone: the tray program removes a printer's logon
// entry, command file and monitoring key only when the printer is surely deleted, never
// because the spooler could not be asked (not ready at logon, a print server offline).
#pragma once
#include <windows.h>

enum class PrinterPresence {
    Present,      // opens; monitoring not masked
    Masked,       // opens; its data value "KLVSetting" is 1
    Unavailable,  // does not open for another reason (or no name): ask again later
    Deleted,      // the spooler does not know the printer
};

PrinterPresence GetPrinterPresence(LPCWSTR lpszPrinter);
// Deleted: opening fails with ERROR_INVALID_PRINTER_NAME and the spooler's list of local
// printers and connections does not hold the name.
BOOL IsPrinterDeleted(LPCWSTR lpszPrinter);
