// Script tool for the printer fixture:
//   klvprinters install            copy the sample driver package and install its driver
//   klvprinters add NAME [DRIVER]  add a printer (sample driver by default)
//   klvprinters remove NAME        remove a printer
//   klvprinters uninstall          remove the sample driver
// Exit code 0 on success, 1 on failure, 2 on wrong use.
#include "PrinterFixture.h"

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        fwprintf(stderr, L"usage: klvprinters install | add NAME [DRIVER] | remove NAME | uninstall\n");
        return 2;
    }
    const wchar_t* command = argv[1];
    bool ok = false;
    if (wcscmp(command, L"install") == 0 && argc == 2) {
        ok = klvprinters::InstallSampleDriver();
    } else if (wcscmp(command, L"uninstall") == 0 && argc == 2) {
        ok = klvprinters::RemoveDriver(klvprinters::kSampleDriver);
    } else if (wcscmp(command, L"add") == 0 && (argc == 3 || argc == 4)) {
        ok = klvprinters::AddTestPrinter(argv[2], argc == 4 ? argv[3] : klvprinters::kSampleDriver);
    } else if (wcscmp(command, L"remove") == 0 && argc == 3) {
        ok = klvprinters::RemoveTestPrinter(argv[2]);
    } else {
        fwprintf(stderr, L"klvprinters: unknown command or wrong arguments\n");
        return 2;
    }
    if (!ok) fwprintf(stderr, L"klvprinters: %ls failed (error %lu)\n", command, GetLastError());
    return ok ? 0 : 1;
}
