/*
 * Publishes two function-local static objects through global pointers and fills model settings
 * from a profile. InitModuleGlobals must run before LoadModelSettings, which otherwise does
 * nothing.
 */
#include "ModuleGlobals.h"

#include "CTraceLog.h"
#include "SystemHelpers.h"

CBaseInfo* pBaseInfo = nullptr;
CModelSettings* pModelSettings = nullptr;

void InitModuleGlobals() {
    // Built before info, so it is destroyed after it.
    static CModelSettings settings;
    static CBaseInfo info;
    // A set pointer marks the work as done, so later calls keep loaded settings.
    if (pBaseInfo) return;
    pModelSettings = &settings;
    pBaseInfo = &info;
    CTraceLog::ReadSwitch();
    settings.IsWinNT = IsWindowsNT();
}

void LoadModelSettings(LPCWSTR lpszModelID, LPCWSTR lpszProfile) {
    CTraceLog log(L"LoadModelSettings()");
    if (!pModelSettings) return;
    pModelSettings->InkColorNum = static_cast<int>(GetPrivateProfileIntW(lpszModelID, L"INKCOLORNUM", 4, lpszProfile));
    pModelSettings->SetupUtility = static_cast<int>(GetPrivateProfileIntW(lpszModelID, L"SetupUtility", 0, lpszProfile));
    pModelSettings->CommErrDisableTime =
        static_cast<int>(GetPrivateProfileIntW(lpszModelID, L"CommErrDisableTime", 0, lpszProfile));
}
