// Run by the OS-filter test under a chosen Windows version. Looks up the values F9X, FNT,
// FNT40, F2000 and F2KL of the driver definitions through the printer (exit-code bits 0 to
// 4) and by parsing the install-data file directly (bits 6 to 10), and switches the registry
// redirection on (bit 5 set when it refused the system as too old). 255 on wrong use. It marks its
// end (EndMark.h).
#include <windows.h>

#include "CDatReader.h"
#include "CIniFileReader.h"
#include "CInstallRegData.h"
#include "DriverPaths.h"
#include "DriverRegistrySwitch.h"
#include "EndMark.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) return klvtest::MarkTheEnd(255);
    const wchar_t* printer = argv[1];
    CWStr key = GetDriverDefinitionKey(argv[2]);
    const wchar_t* names[] = {L"F9X", L"FNT", L"FNT40", L"F2000", L"F2KL"};
    CIniFileReader file;
    CInstallRegData direct;
    bool parsed = file.Load(argv[3]) && direct.LoadFrom(file, L"C:\\drivers");
    int bits = 0;
    CDatReader reader;
    for (int i = 0; i < 5; ++i) {
        if (reader.GetPrivateRegNumber(printer, key, names[i]) == 1) bits |= 1 << i;
        if (parsed && direct.FindNumber(key, names[i]) == 1) bits |= 1 << (i + 6);
    }
    if (EnableDriverRegistry(DRIVER_REGISTRY_BY_PRINTER, printer) == 0) bits |= 1 << 5;
    DisableDriverRegistry();
    return klvtest::MarkTheEnd(bits);
}
