/*
 * Loads zvset64.dll when constructed, binds its ZVDM procedures and finds the help file of a
 * printer. The constructor records in m_bEnabled whether the library and its procedures are all
 * there, and the destructor gives back what is held through them. GetHelpFile works from the
 * stored names, the driver data file and the spooler, so it does not depend on m_bEnabled.
 */
#include "CDrvSettingDll.h"

#include "CGoZorvaUrl.h"
#include "CModuleOwner.h"
#include "CTraceLog.h"
#include "DriverDataFile.h"
#include "DriverPaths.h"
#include "LanguageSection.h"
#include "PrinterDriverInfo.h"

CDrvSettingDll::CDrvSettingDll(LPCWSTR lpszDriver, LPCWSTR lpszModel, LPCWSTR lpszPrinter, LPCWSTR lpszName)
    : m_strDriver(lpszDriver), m_strModel(lpszModel), m_strPrinter(lpszPrinter), m_strName(lpszName) {
    CTraceLog log(L"CDrvSettingDll::CDrvSettingDll");
    WCHAR installPath[MAX_PATH];
    CWStr path(L"zvset64.dll");
    if (GetInstallPath(installPath, MAX_PATH, lpszDriver, lpszModel, lpszPrinter)) {
        // The format adds no backslash, so the install path has to end in one: "C:\drv\" gives
        // "C:\drv\zvset64.dll".
        path.Format(L"%szvset64.dll", installPath);
    }
    // Without the install folder only the application and system folders are searched.
    m_module = CModuleOwner(path);
    m_bEnabled = m_module.IsLoaded() && LoadFunctions();
    log.Print(L"%s: enabled %d\n", static_cast<LPCWSTR>(path), m_bEnabled);
}

CDrvSettingDll::~CDrvSettingDll() {
    // The DC is deleted first, since the call needs the settings handle that Close gives up. The
    // library is still loaded here, because members are destroyed after this body.
    auto deleteDC = ProcAs<PFN_ZVDM_DELETEDC>(m_aProcs[DeleteDC]);
    if (m_hSettings && m_hDC && deleteDC) deleteDC(m_hSettings, m_hDC);
    Close();
}

BOOL CDrvSettingDll::LoadFunctions() {
    // A change to the Proc list stops the build here; the table below must then be changed along
    // with the number.
    static_assert(ProcCount == 12);
    return BindProcTable(m_module.Get(), {{"ZVDM_OpenW", m_aProcs[OpenW]},
                                          {"ZVDM_GetDriverInfo", m_aProcs[GetDriverInfo]},
                                          {"ZVDM_GetCommandLevel", m_aProcs[GetCommandLevel]},
                                          {"ZVDM_GetRange", m_aProcs[GetRange]},
                                          {"ZVDM_GetData", m_aProcs[GetData]},
                                          {"ZVDM_SetData", m_aProcs[SetData]},
                                          {"ZVDM_CreateDC", m_aProcs[CreateDC]},
                                          {"ZVDM_ResetDC", m_aProcs[ResetDC]},
                                          {"ZVDM_DeleteDC", m_aProcs[DeleteDC]},
                                          {"ZVDM_GetDevMode", m_aProcs[GetDevMode]},
                                          {"ZVDM_UpdateDevMode", m_aProcs[UpdateDevMode]},
                                          {"ZVDM_Close", m_aProcs[ZvClose]}});
}

int CDrvSettingDll::Close() {
    if (!m_hSettings) return 1;
    auto close = ProcAs<PFN_ZVDM_CLOSE>(m_aProcs[ZvClose]);
    // The handle is kept in this case, as nothing has closed it.
    if (!close) return 0;
    int result = close(m_hSettings);
    // Cleared whatever the procedure returned, so a second Close returns 1 and does not close the
    // handle twice.
    m_hSettings = nullptr;
    return result;
}

CWStr CDrvSettingDll::GetHelpFile(LPCWSTR lpszProfile) {
    CTraceLog log(L"CDrvSettingDll::GetHelpFile");
    WCHAR key[MAX_PATH], installPath[MAX_PATH];
    if (lpszProfile && *lpszProfile && GetLangProfileString(L"VifHelpFile", key, sizeof key, lpszProfile) == 0) {
        CGoZorvaUrl url(m_strPrinter);
        // Two lookups are chained: the profile gives the name of a data file value, and that value
        // gives the help file's name.
        CWStr name = ReadDriverDataValue(url.GetDataFile(), key, MAX_PATH);
        if (!name.IsEmpty() && GetInstallPath(installPath, MAX_PATH, m_strDriver, m_strModel, m_strPrinter)) {
            return CWStr(installPath) + name;
        }
    }
    // Reached when any step above fails, as well as when no profile is given.
    CPrinterDriverInfo info;
    return info.LoadByPrinter(m_strPrinter, 3) ? info.HelpFile() : CWStr();
}
