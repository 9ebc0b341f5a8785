#include "HostPrinter.h"

#include <winspool.h>

#include <vector>

#include "DriverPaths.h"
#include "MonitorTargetKey.h"

namespace {

std::wstring PortOf(const std::wstring& printer) {
    HANDLE hPrinter = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &hPrinter, nullptr)) return L"";
    DWORD needed = 0;
    GetPrinterW(hPrinter, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed ? needed : 1);
    std::wstring port;
    if (needed && GetPrinterW(hPrinter, 2, buffer.data(), needed, &needed)) {
        const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
        if (info->pPortName) port = info->pPortName;
    }
    ClosePrinter(hPrinter);
    return port;
}

}  // namespace

bool HostPrinter::Find(const std::wstring& printer) {
    name = printer;
    wchar_t text[MAX_PATH] = {};
    if (!GetPrinterDriverName(printer.c_str(), text)) return false;
    driver = text;
    port = PortOf(printer);
    CWStr strModel;
    GetDriverModelID(printer.c_str(), driver.c_str(), strModel);
    model = static_cast<LPCWSTR>(strModel);
    if (port.empty() || model.empty()) return false;
    if (!GetPrnDllPath(text, MAX_PATH, driver.c_str(), model.c_str(), printer.c_str())) return false;
    libraryPath = text;
    if (GetResPath(text, MAX_PATH, driver.c_str(), model.c_str(), printer.c_str())) resourcePath = text;
    return true;
}
