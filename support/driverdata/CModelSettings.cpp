/*
 * Overwrites three numbers of the one shared settings object with those of the given model's
 * profile section; LastRealStatusNo and IsWinNT keep their values across a model change.
 */
#include "CModelSettings.h"

#include "CTraceLog.h"

void LoadModelSettings(LPCWSTR lpszModelID, LPCWSTR lpszProfile) {
    CTraceLog log(L"LoadModelSettings()");
    CModelSettings& settings = *pModelSettings;
    settings.InkColorNum = static_cast<int>(GetPrivateProfileIntW(lpszModelID, L"INKCOLORNUM", 4, lpszProfile));
    settings.SetupUtility = static_cast<int>(GetPrivateProfileIntW(lpszModelID, L"SetupUtility", 0, lpszProfile));
    settings.CommErrDisableTime =
        static_cast<int>(GetPrivateProfileIntW(lpszModelID, L"CommErrDisableTime", 0, lpszProfile));
}
