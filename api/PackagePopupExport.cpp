// PrPackagePopUp: the cartridge package popup for one ink, for the driver's ink-monitor program.
#include <windows.h>

#include "CallPackagePopUp.h"
#include "ExportScope.h"

extern "C" __declspec(dllexport) int WINAPI PrPackagePopUp(LPCWSTR PrinterName, LPCWSTR DriverName, LPCWSTR PortName,
                                                           LPCWSTR ModelID, LPCWSTR InkNumber, LPCWSTR InkStatus) {
    CExportScope scope(ExportId::PrPackagePopUp,
                       {.printer = PrinterName, .driver = DriverName, .port = PortName, .model = ModelID});
    if (scope.Refused()) return scope.Exit(1);
    CallPackagePopUp(PrinterName, DriverName, PortName, ModelID, InkNumber, InkStatus);
    return scope.Exit(1);
}
