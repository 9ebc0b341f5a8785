// The export that registers the tray icon for a driver's printers after the driver was
// installed or changed. One registration runs at a time across processes.
#include <windows.h>

#include "CTraceLog.h"
#include "ExportScope.h"
#include "IconRegistration.h"
#include "KernelObjectName.h"
#include "Owners.h"

namespace {

constexpr WCHAR kRegistrationMutex[] = L"KLV3 StartCallingIcon /I";
// Another registration is waited for in steps of 50 ms, for ten seconds at most: as long as the
// tray program's end waits for a running utility call.
constexpr DWORD kRegistrationPollMs = 50;
constexpr DWORD kRegistrationWaitMs = 10000;

// Waits while another process registers; the mutex only marks a registration in progress. Any
// program of the user can hold the name, so a driver installer never waits on it for good.
void WaitForOtherRegistration() {
    CTraceLog log(L"WaitForOtherRegistration");
    for (DWORD dwWaited = 0; NamedMutexExists(kRegistrationMutex); dwWaited += kRegistrationPollMs) {
        if (dwWaited >= kRegistrationWaitMs) {
            log.Print(L"another registration still runs after %u ms: going on\n", dwWaited);
            return;
        }
        Sleep(kRegistrationPollMs);
    }
}

}  // namespace

extern "C" __declspec(dllexport) int WINAPI PrIconInstall(LPCWSTR PrinterName, LPCWSTR DriverName, LPCWSTR ModelID) {
    CExportScope scope(ExportId::PrIconInstall, {.printer = PrinterName, .driver = DriverName, .model = ModelID});
    if (scope.Refused()) return scope.Exit(1);
    WaitForOtherRegistration();
    // Created, not owned: the registration is marked while the handle is open.
    const CScopedHandle mutex(CreateMutexW(nullptr, FALSE, kRegistrationMutex));
    StartCallingIcon(PrinterName, DriverName, ModelID);
    return scope.Exit(1);
}
