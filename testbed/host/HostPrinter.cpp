/*
 * Gathers the printer's details in dependency order: the driver name leads to the model, and both
 * lead to the library paths.
 */
#include "HostPrinter.h"

#include "DriverPaths.h"
#include "MonitorTargetKey.h"
#include "PrinterFixture.h"

bool HostPrinter::Find(const std::wstring& printer) {
    name = printer;
    wchar_t text[MAX_PATH] = {};
    if (!GetPrinterDriverName(printer.c_str(), text)) return false;
    driver = text;
    port = klvprinters::PrinterPort(printer);
    CWStr strModel;
    GetDriverModelID(printer.c_str(), driver.c_str(), strModel);
    model = static_cast<LPCWSTR>(strModel);
    if (port.empty() || model.empty()) return false;
    if (!GetPrnDllPath(text, MAX_PATH, driver.c_str(), model.c_str(), printer.c_str())) return false;
    libraryPath = text;
    // Optional, unlike the library path: without it resourcePath keeps its value and Find still
    // succeeds.
    if (GetResPath(text, MAX_PATH, driver.c_str(), model.c_str(), printer.c_str())) resourcePath = text;
    return true;
}
