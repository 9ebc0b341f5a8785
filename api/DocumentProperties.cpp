// PrDocumentProperties: the printer driver's document-properties sheet for one printer, whose
// confirmed settings become the printer's default settings. One sheet per printer across
// processes.
#include <windows.h>
#include <winspool.h>

#include <vector>

#include "CPrinterHandle.h"
#include "CTraceLog.h"
#include "CWStr.h"
#include "ExportScope.h"
#include "KernelObjectName.h"
#include "Owners.h"
#include "PrinterFunctions.h"

namespace {

// The printer opened to administer it (its own settings may be changed), else for use only.
class SettingsPrinter {
public:
    explicit SettingsPrinter(LPCWSTR lpszPrinter)
        : m_printer(lpszPrinter, PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_USE), m_bAdmin(m_printer.IsOpen()) {
        if (!m_bAdmin) m_printer = CPrinterHandle(lpszPrinter);
    }
    SettingsPrinter(const SettingsPrinter&) = delete;
    SettingsPrinter& operator=(const SettingsPrinter&) = delete;
    HANDLE Get() const { return m_printer.Get(); }
    BOOL IsAdmin() const { return m_bAdmin; }

private:
    CPrinterHandle m_printer;
    BOOL m_bAdmin;
};

// A zero-filled settings record of the size the driver asks for; empty when it asks for none.
std::vector<BYTE> DriverSettingsBuffer(HANDLE hPrinter, LPWSTR lpszPrinter) {
    const LONG cbSize = DocumentPropertiesW(nullptr, hPrinter, lpszPrinter, nullptr, nullptr, 0);
    return cbSize > 0 ? std::vector<BYTE>(static_cast<size_t>(cbSize), 0) : std::vector<BYTE>();
}

DEVMODEW* AsDevMode(std::vector<BYTE>& buffer) { return reinterpret_cast<DEVMODEW*>(buffer.data()); }

// Stores the settings: as the printer's own (administrator), else as the global default, else
// as the current user's default.
BOOL StoreSettings(const SettingsPrinter& printer, PRINTER_INFO_2W* pInfo, DEVMODEW* pSettings) {
    if (printer.IsAdmin()) {
        pInfo->pDevMode = pSettings;
        pInfo->pSecurityDescriptor = nullptr;  // leave the printer's security as it is
        if (SetPrinterW(printer.Get(), 2, reinterpret_cast<LPBYTE>(pInfo), 0)) return TRUE;
    }
    PRINTER_INFO_8W global{pSettings};
    if (SetPrinterW(printer.Get(), 8, reinterpret_cast<LPBYTE>(&global), 0)) return TRUE;
    PRINTER_INFO_9W user{pSettings};
    return SetPrinterW(printer.Get(), 9, reinterpret_cast<LPBYTE>(&user), 0);
}

// Shows the driver's sheet for the printer and stores the confirmed settings. The sheet writes
// into a record of the size the driver asks for now; the stored settings (which may be
// smaller, from an older driver) are only its input.
BOOL CallDocumentProperties(LPCWSTR lpszPrinter) {
    CTraceLog log(L"CallDocumentProperties()");
    if (!lpszPrinter || !*lpszPrinter || !IsMyTargetPrinter(lpszPrinter)) return FALSE;
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExW(&version) || version.dwPlatformId != VER_PLATFORM_WIN32_NT || version.dwMajorVersion < 5)
        return FALSE;

    SettingsPrinter printer(lpszPrinter);
    if (!printer.Get()) return FALSE;
    std::vector<BYTE> infoBuffer;
    if (!ReadPrinterInfo2(printer.Get(), infoBuffer)) return FALSE;
    auto* pInfo = reinterpret_cast<PRINTER_INFO_2W*>(infoBuffer.data());

    LPWSTR lpszName = const_cast<LPWSTR>(lpszPrinter);
    std::vector<BYTE> made;
    DEVMODEW* pStored = pInfo->pDevMode;
    if (!pStored) {
        made = DriverSettingsBuffer(printer.Get(), lpszName);
        if (made.empty() ||
            DocumentPropertiesW(nullptr, printer.Get(), lpszName, AsDevMode(made), nullptr, DM_OUT_BUFFER) != IDOK)
            return FALSE;
        pStored = AsDevMode(made);
    }
    std::vector<BYTE> chosen = DriverSettingsBuffer(printer.Get(), lpszName);
    if (chosen.empty()) return FALSE;
    const LONG lAnswer = DocumentPropertiesW(nullptr, printer.Get(), lpszName, AsDevMode(chosen), pStored,
                                             DM_OUT_BUFFER | DM_IN_PROMPT | DM_IN_BUFFER);
    if (lAnswer != IDOK) {
        log.Print(L"exit : sheet answered %d\n", lAnswer);
        return FALSE;
    }
    BOOL bStored = StoreSettings(printer, pInfo, AsDevMode(chosen));
    log.Print(L"exit : stored %d\n", bStored);
    return bStored;
}

}  // namespace

extern "C" __declspec(dllexport) BOOL WINAPI PrDocumentProperties(LPCWSTR PrinterName) {
    CExportScope scope(ExportId::PrDocumentProperties, {.printer = PrinterName});
    if (scope.Refused()) return scope.Exit(FALSE);
    CWStr name = PrinterObjectName(L"KLV3 CallDocumentProperties /DP_", PrinterName);
    CScopedHandle mutex(name.IsEmpty() ? nullptr : CreateMutexW(nullptr, FALSE, name));
    if (mutex.IsValid() && GetLastError() == ERROR_ALREADY_EXISTS) {
        scope.Log().Print(L"the sheet is open already\n");
        return scope.Exit(FALSE);
    }
    CallDocumentProperties(PrinterName);
    return scope.Exit(TRUE);
}
