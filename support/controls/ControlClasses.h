// Registration of the custom control classes "ZVInkMeterLIB" and "ZVTrackBarLIB" with the module
// whose dialog templates use them (the driver's resource library).
#pragma once
#include <windows.h>

#include "ControlState.h"

// Registers both classes for hModule; the results of the registrations are not checked. TRUE.
BOOL RegisterControlClasses(HINSTANCE hModule);
void UnregisterControlClasses(HINSTANCE hModule);
