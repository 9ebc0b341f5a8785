/*
 * Registers and unregisters the window classes of the ink meter and the track bar for one module,
 * which must be the same in both calls because a class is found by name and module.
 */
#include "ControlClasses.h"

#include "CTraceLog.h"
#include "InkMeterControl.h"
#include "TrackBarControl.h"

namespace {
// 40 window extra bytes; the first 8 hold the pointer to the control's state.
const int CONTROL_WINDOW_EXTRA = 40;

void RegisterControlClass(HINSTANCE hModule, LPCSTR lpszName, WNDPROC pfnProc) {
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = pfnProc;
    // Windows zeroes these bytes for a new window, so GetControlState returns null until
    // CreateControlState has stored a pointer.
    wc.cbWndExtra = CONTROL_WINDOW_EXTRA;
    wc.hInstance = hModule;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.lpszClassName = lpszName;
    RegisterClassA(&wc);
}
}  // namespace

BOOL RegisterControlClasses(HINSTANCE hModule) {
    CTraceLog log(L"RegisterControlClasses()");
    RegisterControlClass(hModule, INK_METER_CLASS, InkMeterWndProc);
    RegisterControlClass(hModule, TRACK_BAR_CLASS, TrackBarWndProc);
    return TRUE;
}

void UnregisterControlClasses(HINSTANCE hModule) {
    CTraceLog log(L"UnregisterControlClasses()");
    UnregisterClassA(INK_METER_CLASS, hModule);
    UnregisterClassA(TRACK_BAR_CLASS, hModule);
}
