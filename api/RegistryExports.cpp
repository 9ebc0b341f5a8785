// Exports that fill a printer's monitoring key with the model's defaults and that refill the
// printer information for the driver's own programs.
#include <windows.h>

#include "DriverPaths.h"
#include "ExportScope.h"
#include "MonitorTargetKey.h"

// Also called from inside a refill, through the model's library, right after the printer's
// monitoring key was added: the nested refill then finds that key and creates nothing more.
extern "C" __declspec(dllexport) int WINAPI
    PrSetRegDefaultValue(LPCWSTR PrinterName, LPCWSTR DriverName, LPCWSTR PortName, LPCWSTR ModelID,
                         LPCWSTR DatFileName) {
    CExportScope scope(
        ExportId::PrSetRegDefaultValue,
        {.printer = PrinterName, .driver = DriverName, .port = PortName, .model = ModelID, .profile = DatFileName});
    if (scope.Refused()) return scope.Exit(1);
    wchar_t szProfile[260] = {};
    if (DatFileName && *DatFileName) {
        CopyToBuffer(szProfile, 260, DatFileName);
    } else if (ModelID && *ModelID) {
        GetProfilePath(szProfile, 260, DriverName, ModelID, PrinterName);
    }
    if (scope.Refill(
            {.printer = PrinterName, .driver = DriverName, .port = PortName, .model = ModelID, .profile = szProfile}) <
        0) {
        scope.Log().Print(L"exit : refill failed\n");
        return 1;
    }
    wchar_t szKeyPath[260] = {};
    if (GetTargetPrnKey(PrinterName, 0, szKeyPath, 260) != 0) {
        scope.Log().Print(L"exit : no monitoring key\n");
        return 1;
    }
    return scope.Exit(SetRegDefaultValue(szProfile, ModelID, szKeyPath));
}

extern "C" __declspec(dllexport) int WINAPI
    PrReleaseRegistry(LPCWSTR PrinterName, LPCWSTR DriverName, LPCWSTR PortName, LPCWSTR ModelID) {
    CExportScope scope(ExportId::PrReleaseRegistry,
                       {.printer = PrinterName, .driver = DriverName, .port = PortName, .model = ModelID});
    return scope.Exit(scope.RefillResult() < 0 ? 1 : 0);
}
