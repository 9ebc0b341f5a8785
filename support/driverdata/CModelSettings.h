// A few numbers of the current model's profile and the platform flag.
#pragma once
#include <windows.h>

class CModelSettings {
public:
    int LastRealStatusNo = -1;   // real status number of the previous status poll
    int InkColorNum = 4;         // profile INKCOLORNUM
    int SetupUtility = 0;        // profile SetupUtility
    int CommErrDisableTime = 0;  // profile CommErrDisableTime: first-status timer period
    BOOL IsWinNT = FALSE;        // TRUE on the Windows NT platform
};

// The module's model settings (kept with the driver data objects, DriverDataState.h).
extern CModelSettings* const pModelSettings;

// Reads INKCOLORNUM (default 4), SetupUtility and CommErrDisableTime (default 0) of the
// model's section of the profile into the module's model settings.
void LoadModelSettings(LPCWSTR lpszModelID, LPCWSTR lpszProfile);
