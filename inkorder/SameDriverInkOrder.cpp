/*
 * Walks the local and connected printers and starts the running executable again for each one that
 * uses the given driver. The mode and the names are checked first, because they end up between
 * quotation marks on a command line. The switch in that command line is chosen once, before the
 * printer list is read, by whether the driver's library entry names an existing file. The list is
 * fetched in two calls, one for the size and one for the data.
 */
#include "SameDriverInkOrder.h"

#include <memory>
#include <new>

#include <winspool.h>

#include "CDatReader.h"
#include "CTraceLog.h"
#include "CommandFileStart.h"
#include "DriverPaths.h"
#include "ProgramStart.h"
#include "OrdinalText.h"

namespace {

// Turns null into an empty string, so that neither the %s of a trace line nor the concatenation in
// Quoted receives a null pointer.
LPCWSTR Text(LPCWSTR p) { return p ? p : L""; }

// Adds the outer quotation marks without escaping any inside the value, which is why the driver,
// model, printer and port names go through CheckQuotable first.
CWStr Quoted(LPCWSTR lpszValue) { return CWStr(L"\"") + Text(lpszValue) + L"\""; }

// The ordering service's library (SMRT_QUORIL) names an existing file.
BOOL IsSmartOrdering(LPCWSTR lpszDriver, CTraceLog& log) {
    CDatReader reader;
    CWStr library = reader.GetPrivateRegStringByDriver(lpszDriver, GetDriverDefinitionKey(lpszDriver), L"SMRT_QUORIL");
    log.Print(L"dll name = %s\n", static_cast<LPCWSTR>(library));
    return !library.IsEmpty() && IsFileExist(library);
}

}  // namespace

BOOL ExecuteInkOrderWithSameDrivers(LPCWSTR lpszDriver, LPCWSTR lpszModelID, LPCWSTR lpszMode) {
    CTraceLog log(L"ExecuteInkOrderWithSameDrivers() : start");
    log.Print(L"DriverName = \"%s\"\n", Text(lpszDriver));
    log.Print(L"ModelID = \"%s\"\n", Text(lpszModelID));
    log.Print(L"Mode = \"%s\"\n", Text(lpszMode));
    if (!lpszMode || !IsSameText(lpszMode, L"MENU")) return FALSE;
    if (!lpszDriver || !*lpszDriver || !CheckQuotable(lpszDriver, L"driver name", log) ||
        !CheckQuotable(lpszModelID, L"model ID", log))
        return FALSE;

    WCHAR szSelf[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, szSelf, MAX_PATH);
    // GetModuleFileNameW returns the buffer size when it cuts the path short, so n >= MAX_PATH
    // rejects a truncated path.
    if (n == 0 || n >= MAX_PATH) return FALSE;
    log.Print(L"Myself Path = \"%s\"\n", szSelf);
    LPCWSTR lpszSwitch = IsSmartOrdering(lpszDriver, log) ? L" /ASMRT /T " : L" /A /T ";

    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD cbNeeded = 0, count = 0;
    // This call has no buffer and only reports the size; 0 bytes means there is nothing to list.
    EnumPrintersW(flags, nullptr, 2, nullptr, 0, &cbNeeded, &count);
    if (cbNeeded == 0) return FALSE;
    std::unique_ptr<BYTE[]> list(new (std::nothrow) BYTE[cbNeeded]);
    if (!list) return FALSE;
    // If the list has grown since the size was taken, this call fails and no program is started.
    if (!EnumPrintersW(flags, nullptr, 2, list.get(), cbNeeded, &cbNeeded, &count)) return FALSE;

    // The strings of the records lie in the same buffer, so list must outlive the loop.
    const auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(list.get());
    for (DWORD i = 0; i < count; ++i) {
        const PRINTER_INFO_2W& printer = printers[i];
        if (!printer.pDriverName || !IsSameText(printer.pDriverName, lpszDriver)) continue;
        if (!CheckQuotable(printer.pPrinterName, L"printer name", log) ||
            !CheckQuotable(printer.pPortName, L"port name", log))
            continue;
        // For printer A on port P, driver D and model M, the part after the path and the switch
        // reads "MENU" /P "A" /O"P" /D "D" /M "M"; /O has no space before its value.
        CWStr commandLine = Quoted(szSelf) + lpszSwitch + Quoted(lpszMode) + L" /P " + Quoted(printer.pPrinterName) +
                            L" /O" + Quoted(printer.pPortName) + L" /D " + Quoted(lpszDriver) + L" /M " +
                            Quoted(lpszModelID);
        Execute(commandLine);
    }
    return TRUE;
}
