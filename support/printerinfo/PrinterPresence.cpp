#include "PrinterPresence.h"

#include <winspool.h>

#include <vector>

#include "CPrinterHandle.h"
#include "OrdinalText.h"

namespace {

// TRUE when the spooler's list of local printers and connections holds the name; also TRUE
// when the list cannot be read (the printer then counts as not surely deleted).
BOOL IsListedPrinter(LPCWSTR lpszPrinter) {
    const DWORD dwFlags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD cbNeeded = 0, dwCount = 0;
    if (!EnumPrintersW(dwFlags, nullptr, 4, nullptr, 0, &cbNeeded, &dwCount) &&
        GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return TRUE;
    if (cbNeeded == 0) return FALSE;
    std::vector<BYTE> buffer(cbNeeded);
    if (!EnumPrintersW(dwFlags, nullptr, 4, buffer.data(), cbNeeded, &cbNeeded, &dwCount)) return TRUE;
    const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
    for (DWORD i = 0; i < dwCount; ++i) {
        if (info[i].pPrinterName && IsSameTextNoCase(info[i].pPrinterName, lpszPrinter)) return TRUE;
    }
    return FALSE;
}

}  // namespace

BOOL IsPrinterDeleted(LPCWSTR lpszPrinter) {
    if (!lpszPrinter || !*lpszPrinter) return FALSE;
    if (CPrinterHandle(lpszPrinter).IsOpen()) return FALSE;
    // A connection whose print server does not answer is refused in the same way as an
    // unknown printer: only the spooler's list tells the two apart.
    if (GetLastError() != ERROR_INVALID_PRINTER_NAME) return FALSE;
    return !IsListedPrinter(lpszPrinter);
}

PrinterPresence GetPrinterPresence(LPCWSTR lpszPrinter) {
    if (!lpszPrinter || !*lpszPrinter) return PrinterPresence::Unavailable;
    const CPrinterHandle printer(lpszPrinter);
    if (!printer.IsOpen()) {
        return IsPrinterDeleted(lpszPrinter) ? PrinterPresence::Deleted : PrinterPresence::Unavailable;
    }
    DWORD dwSetting = 0, dwType = 0, cbNeeded = 0;
    const DWORD dwStatus = GetPrinterDataW(printer.Get(), const_cast<LPWSTR>(L"KLVSetting"), &dwType,
                                           reinterpret_cast<LPBYTE>(&dwSetting), sizeof dwSetting, &cbNeeded);
    return dwStatus == ERROR_SUCCESS && dwSetting == 1 ? PrinterPresence::Masked : PrinterPresence::Present;
}
