/*
 * Loads zvset64.dll for a driver, binds its procedures by name and releases the handles obtained
 * from it in the destructor. The object counts as enabled only when the library and all its
 * procedures were found. The help file lookup does not need the library; it works from the names
 * given to the constructor.
 */
#include "CDrvSettingDll.h"

#include "CGoZorvaUrl.h"
#include "CTraceLog.h"
#include "DriverDataFile.h"
#include "DriverPaths.h"
#include "LanguageSection.h"
#include "PrinterDriverInfo.h"
#include "SafeLibraryLoad.h"

namespace {

// LoadFunctions puts the procedure of entry i into slot i, so the order must match the slot
// constants; the static_assert in the constructor checks only the count.
constexpr const char* kProcNames[] = {
    "ZVDM_OpenW",   "ZVDM_GetDriverInfo", "ZVDM_GetCommandLevel", "ZVDM_GetRange",
    "ZVDM_GetData", "ZVDM_SetData",       "ZVDM_CreateDC",        "ZVDM_ResetDC",
    "ZVDM_DeleteDC", "ZVDM_GetDevMode",   "ZVDM_UpdateDevMode",   "ZVDM_Close",
};

}  // namespace

CDrvSettingDll::CDrvSettingDll(LPCWSTR lpszDriver, LPCWSTR lpszModel, LPCWSTR lpszPrinter, LPCWSTR lpszName)
    : m_strDriver(lpszDriver), m_strModel(lpszModel), m_strPrinter(lpszPrinter), m_strName(lpszName) {
    static_assert(sizeof kProcNames / sizeof kProcNames[0] == ProcCount);
    CTraceLog log(L"CDrvSettingDll::CDrvSettingDll");
    WCHAR installPath[MAX_PATH];
    CWStr path(L"zvset64.dll");
    if (GetInstallPath(installPath, MAX_PATH, lpszDriver, lpszModel, lpszPrinter)) {
        // The folder and the file name are joined without a separator, so the folder must end in a
        // backslash.
        path.Format(L"%szvset64.dll", installPath);
    }
    // Without the install folder only the application and system folders are searched.
    m_hModule = LoadLibrarySafely(path);
    m_bEnabled = m_hModule && LoadFunctions();
    log.Print(L"%s: enabled %d\n", static_cast<LPCWSTR>(path), m_bEnabled);
}

CDrvSettingDll::~CDrvSettingDll() {
    auto deleteDC = ProcAs<PFN_ZVDM_DELETEDC>(m_aProcs[DeleteDC]);
    // The device context goes first because the call needs the settings handle, which Close gives
    // up; the library must stay loaded for both.
    if (m_hSettings && m_hDC && deleteDC) deleteDC(m_hSettings, m_hDC);
    Close();
    if (m_hModule) FreeLibrary(m_hModule);
}

BOOL CDrvSettingDll::LoadFunctions() {
    for (int i = 0; i < ProcCount; ++i) {
        m_aProcs[i] = m_hModule ? GetProcAddress(m_hModule, kProcNames[i]) : nullptr;
        // Slots filled before the missing one keep their procedures and later ones are not filled,
        // so the destructor and Close test their slot before calling.
        if (!m_aProcs[i]) return FALSE;
    }
    return TRUE;
}

// Returns 1 when nothing is open and 0 when the procedure is missing. Otherwise the handle is
// forgotten whatever the library answers, so a second call returns 1.
int CDrvSettingDll::Close() {
    if (!m_hSettings) return 1;
    auto close = ProcAs<PFN_ZVDM_CLOSE>(m_aProcs[ZvClose]);
    if (!close) return 0;
    int result = close(m_hSettings);
    m_hSettings = nullptr;
    return result;
}

CWStr CDrvSettingDll::GetHelpFile(LPCWSTR lpszProfile) {
    CTraceLog log(L"CDrvSettingDll::GetHelpFile");
    WCHAR key[MAX_PATH], installPath[MAX_PATH];
    if (lpszProfile && *lpszProfile && GetLangProfileString(L"VifHelpFile", key, sizeof key, lpszProfile) == 0) {
        CGoZorvaUrl url(m_strPrinter);
        CWStr name = ReadDriverDataValue(url.GetDataFile(), key, MAX_PATH);
        if (!name.IsEmpty() && GetInstallPath(installPath, MAX_PATH, m_strDriver, m_strModel, m_strPrinter)) {
            return CWStr(installPath) + name;
        }
    }
    // Reached when any step above yields nothing, such as a missing profile or an empty name.
    CPrinterDriverInfo info;
    return info.LoadByPrinter(m_strPrinter, 3) ? info.HelpFile() : CWStr();
}
