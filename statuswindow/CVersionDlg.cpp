/*
 * Collects version strings from the profile, from files and from the registry, and writes each
 * into its line of the dialog. FillVersions runs at WM_INITDIALOG and first sets the driver key
 * and network name, which the helpers for the library's line read. ShowsTqApiVersion decides
 * whether that line appears, and TqApiVersionText what it says.
 */
#include "CVersionDlg.h"

#include "CModuleOwner.h"
#include "CRegistryKey.h"
#include "CTraceLog.h"
#include "DriverDataFile.h"
#include "DriverPaths.h"
#include "FileVersion.h"
#include "ModuleState.h"
#include "OrdinalText.h"

namespace {

constexpr WCHAR kTqApiInfoKey[] = L"Software\\Zorva\\TQAPIInfo";
constexpr WCHAR kDefaultTqApi[] = L"TQAPI.DLL";

bool SameFile(const CWStr& strFile, LPCWSTR lpszName) { return IsSameTextNoCase(strFile, lpszName); }

// A first-generation library that loads and lacks TQGetEnvInfo.
bool LacksEnvInfo(const CWStr& strFile) {
    // The library is loaded just for this question. One that fails to load gives false, so
    // FillVersions hides the two notes.
    CModuleOwner library(strFile);
    return library.IsLoaded() && !library.Proc<FARPROC>("TQGetEnvInfo");
}

}  // namespace

CVersionDlg::CVersionDlg(HWND hParent) {
    m_hParent = hParent;
    m_wTemplateId = IDD;
}

INT_PTR CVersionDlg::WindowProc(HWND, UINT uMsg, WPARAM wParam, LPARAM) {
    switch (uMsg) {
    case WM_INITDIALOG: return FillVersions();
    case WM_COMMAND:
        if (LOWORD(wParam) != IDOK) return 0;
        EndModeless(1);
        return 1;
    case WM_CLOSE: EndModeless(2); return 1;
    }
    return 0;
}

void CVersionDlg::SetVersion(int iItem, LPCWSTR lpszVersion) {
    CWStr text = CWStr(L"Ver. ") + lpszVersion;
    SetDlgItemTextW(m_hWnd, iItem, text);
}

void CVersionDlg::SetFileVersion(int iItem, LPCWSTR lpszPath) {
    WCHAR version[MAX_PATH];
    // When no version can be read, the item keeps the text it has.
    if (GetFileVersionString(lpszPath, version, MAX_PATH)) SetVersion(iItem, version);
}

void CVersionDlg::Hide(int iItem) { ShowWindow(GetDlgItem(m_hWnd, iItem), SW_HIDE); }

BOOL CVersionDlg::FillVersions() {
    CTraceLog log(L"CVersionDlg::FillVersions");
    const CWStr& driver = pBaseInfo->DriverName;
    const CWStr& model = pBaseInfo->ModelID;
    const CWStr& printer = pBaseInfo->PrinterName;
    m_strDriverKey = GetDriverDefinitionKey(driver);
    CRegistryKey driverKey(HKEY_LOCAL_MACHINE, m_strDriverKey);
    m_strNetworkName = driverKey.QueryString(L"ADDNETWORK_NAME");

    // One buffer serves three lookups, so each result is used straight after its own successful
    // call.
    WCHAR path[MAX_PATH];
    if (GetProfilePath(path, MAX_PATH, driver, model, printer)) {
        CWStr version = ReadIniValue(path, model, L"NBXVER", MAX_PATH);
        // An empty or N/A entry leaves the driver line as it is.
        if (!version.IsEmpty() && !IsSameText(version, L"N/A")) SetVersion(IDC_DRIVER, version);
    }
    if (GetDriverExePath(path, MAX_PATH, L"Z_KENV", L"klvlaunch.EXE", driver, model, printer))
        SetFileVersion(IDC_LAUNCHER, path);
    // Asks for the path of this module rather than of the running program, which a null handle
    // would give.
    if (GetModuleFileNameW(GetOwnModuleHandle(), path, MAX_PATH)) SetFileVersion(IDC_LIBRARY, path);

    CWStr file = driverKey.QueryString(L"TQAPI32");
    if (file.IsEmpty()) file = kDefaultTqApi;
    FillTqApiVersion(file);
    FillReceiveVersion(file);

    // The name is compared first, so that no library other than the default one gets loaded for
    // the test.
    const bool bNoEnvInfo = SameFile(file, kDefaultTqApi) && LacksEnvInfo(file);
    if (!bNoEnvInfo) {
        Hide(IDC_NO_ENVINFO_1);
        Hide(IDC_NO_ENVINFO_2);
    }
    ShowWindow(m_hWnd, SW_SHOW);
    return TRUE;
}

// For generation 0 the file name decides: TQAPI3.DLL hides the line and TQAPI4.DLL leads to the
// network test. Otherwise 3 hides it, 4 and above are tested, and 1 and 2 show it at once.
bool CVersionDlg::ShowsTqApiVersion(DWORD dwGeneration, const CWStr& strFile) {
    // Stays FALSE when the network name decides below; FillTqApiVersion then hides the line if
    // there is no base version.
    m_bShowWithoutBase = FALSE;
    bool bAgentTest = false;
    if (dwGeneration == 0) {
        if (SameFile(strFile, L"TQAPI3.DLL")) return false;
        bAgentTest = SameFile(strFile, L"TQAPI4.DLL");
    } else if (dwGeneration == 3) {
        return false;
    } else {
        bAgentTest = dwGeneration >= 4;
    }
    if (!bAgentTest) {
        m_bShowWithoutBase = TRUE;
        return true;
    }
    // A status agent on the network shows the line only when it names its network.
    CRegistryKey driverKey(HKEY_LOCAL_MACHINE, m_strDriverKey);
    // Without the driver key, or with a WardelType of 0, the network name plays no part and the
    // line is shown.
    if (driverKey.IsOpen() && driverKey.QueryDWORD(L"WardelType", 0) != 0) return !m_strNetworkName.IsEmpty();
    m_bShowWithoutBase = TRUE;
    return true;
}

// The generation or file name picks a registry value of its own, and strBase alone serves when
// none applies. With 4.1 there and base 2.0, a named network gives "4.1 / 2.0" and no network
// gives "4.1". If the value is empty, the base stands in only with a network name; else the text
// is empty.
CWStr CVersionDlg::TqApiVersionText(const CRegistryKey& info, DWORD dwGeneration, const CWStr& strFile,
                                    const CWStr& strBase) const {
    LPCWSTR lpszValue = nullptr;
    if (dwGeneration >= 4 || (dwGeneration == 0 && SameFile(strFile, L"TQAPI4.DLL")))
        lpszValue = L"TQAPI4Version";
    else if (dwGeneration == 2 || (dwGeneration == 0 && SameFile(strFile, L"TQAPI2.DLL")))
        lpszValue = L"TQAPI2Version";
    if (!lpszValue) return strBase;
    const bool bNetwork = !m_strNetworkName.IsEmpty();
    CWStr version = info.QueryString(lpszValue);
    if (version.IsEmpty()) return bNetwork ? strBase : CWStr();
    if (bNetwork && !strBase.IsEmpty()) version += CWStr(L" / ") + strBase;
    return version;
}

void CVersionDlg::FillTqApiVersion(const CWStr& strFile) {
    const DWORD dwGeneration = GetTqApiVersion(pBaseInfo->DriverName, nullptr);
    CRegistryKey info(HKEY_LOCAL_MACHINE, kTqApiInfoKey);
    // ShowsTqApiVersion has to be called first, not only for its answer: it sets
    // m_bShowWithoutBase, which is tested below.
    if (!ShowsTqApiVersion(dwGeneration, strFile) || !info.IsOpen()) {
        Hide(IDC_TQAPI);
        Hide(IDC_TQAPI_LABEL);
        return;
    }
    CWStr base = info.QueryString(L"TQAPIVersion");
    // Version is the fallback when TQAPIVersion is missing or empty.
    if (base.IsEmpty()) base = info.QueryString(L"Version");
    if (base.IsEmpty() && !m_bShowWithoutBase) {
        Hide(IDC_TQAPI);
        Hide(IDC_TQAPI_LABEL);
        return;
    }
    CWStr text = TqApiVersionText(info, dwGeneration, strFile, base);
    // An empty text leaves the line and its label visible, with no version written.
    if (!text.IsEmpty()) SetVersion(IDC_TQAPI, text);
}

void CVersionDlg::FillReceiveVersion(const CWStr& strFile) {
    WCHAR path[MAX_PATH];
    // The receive module's line is kept for TQAPI3.DLL alone, the file whose own version line is
    // hidden at generation 0.
    if (!SameFile(strFile, L"TQAPI3.DLL")) {
        Hide(IDC_RECEIVE);
        Hide(IDC_RECEIVE_LABEL);
    } else if (GetDriverExePath(path, MAX_PATH, L"Z_KRCV", nullptr, pBaseInfo->DriverName, pBaseInfo->ModelID,
                                pBaseInfo->PrinterName)) {
        SetFileVersion(IDC_RECEIVE, path);
    }
}
