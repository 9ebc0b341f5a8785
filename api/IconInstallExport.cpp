// The export that registers the tray icon for a driver's printers after the driver was
// installed or changed. One registration runs at a time across processes.
#include <windows.h>

#include "ExportScope.h"
#include "IconRegistration.h"
#include "KernelObjectName.h"
#include "Owners.h"

namespace {
constexpr WCHAR kRegistrationMutex[] = L"KLV3 StartCallingIcon /I";
}

extern "C" __declspec(dllexport) int WINAPI PrIconInstall(LPCWSTR PrinterName, LPCWSTR DriverName, LPCWSTR ModelID) {
    CExportScope scope(ExportId::PrIconInstall, {.driver = DriverName});
    // Wait while another process registers; the mutex only marks a registration in progress.
    while (NamedMutexExists(kRegistrationMutex)) Sleep(50);
    // Created, not owned: the registration is marked while the handle is open.
    const CScopedHandle mutex(CreateMutexW(nullptr, FALSE, kRegistrationMutex));
    StartCallingIcon(PrinterName, DriverName, ModelID);
    return scope.Exit(1);
}
