// Helper program of the monitoring-key meeting test: loads klvcore.dll from the path given and
// calls PrReleaseRegistry once for a second printer of the driver (so that the library's first
// refill is behind it), signals the ready event given, waits for the go event given and then
// calls PrReleaseRegistry for the printer, driver, port and model given. The exit code is the
// export's result plus 100, or 2 to 5 for a bad start; the end mark is left once the library was
// freed, as the program's last step.
#include <windows.h>

#include "CModuleOwner.h"
#include "EndMark.h"
#include "Owners.h"

namespace {

constexpr DWORD kGoWaitMs = 60000;

int ReleaseRegistryOnGo(wchar_t** argv) {
    CModuleOwner core(argv[1]);
    auto release = core.Proc<int(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR)>("PrReleaseRegistry");
    if (!release) return 3;
    const CScopedHandle go(OpenEventW(SYNCHRONIZE, FALSE, argv[7]));
    const CScopedHandle ready(OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[8]));
    if (!go || !ready || release(argv[6], argv[3], argv[4], argv[5]) != 0) return 4;
    SetEvent(ready.Get());
    if (WaitForSingleObject(go.Get(), kGoWaitMs) != WAIT_OBJECT_0) return 5;
    return release(argv[2], argv[3], argv[4], argv[5]) + 100;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 9) return klvtest::MarkTheEnd(2);
    return klvtest::MarkTheEnd(ReleaseRegistryOnGo(argv));
}
