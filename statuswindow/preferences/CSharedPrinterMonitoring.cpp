/*
 * Keeps the shared check box, the status agent and the status service in step. Opening the dialog
 * leads from InitSharedCheck to MatchServiceToAgent, and confirming it leads to ApplyOnOK. Both
 * ask the agent anew and read the service's state with ChkSRP before they install or remove it
 * with SetSRP; only the opening path also replaces an outdated program, through UpdateSRP. The
 * service program does the registering and removing itself, so kStarted reports that it was
 * started, not what it achieved.
 */
#include "CSharedPrinterMonitoring.h"

#include <shlobj.h>
#include <strsafe.h>

#include <cstdio>
#include <memory>

#include "CCheckBid.h"
#include "CDatReader.h"
#include "CRegistryKey.h"
#include "CTraceLog.h"
#include "DriverPaths.h"
#include "Owners.h"
#include "ProgramStart.h"
#include "RtlMessageBox.h"
#include "ServiceFolder.h"
#include "UserAdmin.h"

namespace {

constexpr WCHAR kShare4Key[] = L"Software\\Zorva\\TQPrinter4\\SHARE4";
constexpr WCHAR kNwLinkKey[] = L"Enum\\Network\\NWLINK";
// The leading backslash joins this to the common application-data folder, since GetServiceFolder
// appends it as it stands.
constexpr WCHAR kServiceSubFolder[] = L"\\Zorva\\NBX!3 SSRP";

// A key that exists but may not be read counts as missing too.
BOOL KeyOpens(LPCWSTR lpszKey) { return CRegistryKey(HKEY_LOCAL_MACHINE, lpszKey, FALSE, KEY_READ).IsOpen(); }

// The common application-data folder; empty when the shell cannot name it.
CWStr CommonAppDataFolder() {
    // The shell allocates the item list and leaves freeing it to the caller; the owner object does
    // so on every return path.
    CCoTaskMemory<PIDLIST_ABSOLUTE> pidl;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_COMMON_APPDATA, pidl.Receive()))) return CWStr();
    WCHAR folder[MAX_PATH] = {};
    return SHGetPathFromIDListW(pidl.Get(), folder) ? CWStr(folder) : CWStr();
}

// Reads the time without opening the file's data, so a program that is running can be asked as
// well. ft is written only on success.
BOOL ReadLastWriteTime(LPCWSTR lpszPath, FILETIME& ft) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(lpszPath, GetFileExInfoStandard, &data)) return FALSE;
    ft = data.ftLastWriteTime;
    return TRUE;
}

}  // namespace

// The library's generation is asked once and kept, while IsMonitoringAllowed builds a new
// CCheckBid for each call, so that a later call can see a switch made in between.
CSharedPrinterMonitoring::CSharedPrinterMonitoring(LPCWSTR lpszDriver, LPCWSTR lpszModel, LPCWSTR lpszPrinter,
                                                   LPCWSTR lpszServiceName, DWORD dwPlatformId,
                                                   const SharedMonitoringPauses& pauses)
    : m_strDriver(lpszDriver),
      m_strModel(lpszModel),
      m_strPrinter(lpszPrinter),
      m_strServiceName(lpszServiceName),
      m_dwPlatformId(dwPlatformId),
      m_nGeneration(CCheckBid(lpszDriver, lpszPrinter).GetGeneration()),
      m_pauses(pauses) {}

BOOL CSharedPrinterMonitoring::IsMonitoringAllowed() const {
    return CCheckBid(m_strDriver, m_strPrinter).IsMonitoringAllowed();
}

BOOL CSharedPrinterMonitoring::IsSharingAvailable() const {
    switch (m_nGeneration) {
    case 4: return KeyOpens(kShare4Key);
    case 3: return FALSE;
    default: return CCheckBid::IsRequestRouterShared();
    }
}

BOOL CSharedPrinterMonitoring::IsEnableSharedCheck() const {
    return CDatReader().GetPrivateRegNumber(m_strPrinter, GetDriverDefinitionKey(m_strDriver), L"WardelType") != 0;
}

// The generation is tested first: from generation 2 on the registry is not read at all.
BOOL CSharedPrinterMonitoring::IsNwLinkInstalled() const { return m_nGeneration < 2 && KeyOpens(kNwLinkKey); }

void CSharedPrinterMonitoring::ShowNwLinkMessage(HWND hDlg, HMODULE hResource) const {
    CWStr text, caption;
    text.LoadString(IDS_NWLINK, hResource);
    caption.LoadString(IDS_NWLINK_CAPTION, hResource);
    RtlMessageBox(hDlg, text, caption, MB_OK);
}

// Refuses a tick through the return value alone. The control itself is not touched, so the caller
// has to put the returned value into the box. Clearing the box never brings up the message.
BOOL CSharedPrinterMonitoring::OnSharedCheck(HWND hDlg, HMODULE hResource, BOOL bTicked) const {
    if (bTicked && IsWin9x() && IsNwLinkInstalled()) {
        ShowNwLinkMessage(hDlg, hResource);
        return FALSE;
    }
    return bTicked;
}

void CSharedPrinterMonitoring::InitSharedCheck(HWND hDlg, HMODULE hResource, BOOL bSmartModel, SharedBoxState& box) {
    CTraceLog log(L"CSharedPrinterMonitoring::InitSharedCheck");
    if (!box.bShown) return;
    HWND hBox = GetDlgItem(hDlg, IDC_SHARED);
    // Only a smart model is held to its WardelType definition. On this path the service is not
    // looked at, so an installed one stays as it is.
    if (!IsSharingAvailable() || (bSmartModel && !IsEnableSharedCheck())) {
        EnableWindow(hBox, FALSE);
        return;
    }
    if (!IsWin9x()) {
        // Only the box depends on the user's rights: the service is matched to the agent for other
        // users too, and the outcome goes to the trace alone.
        if (!IsUserAdmin()) EnableWindow(hBox, FALSE);
        MatchServiceToAgent();
        return;
    }
    if (box.bSharedMonitoring && IsNwLinkInstalled()) {
        ShowNwLinkMessage(hDlg, hResource);
        CWaitDlg(m_strDriver, m_strPrinter, nullptr, hDlg).RunSetupProgram(FALSE);
        // Both values are cleared together, so that ApplyOnOK finds no difference and does nothing
        // unless the user ticks the box afterwards.
        box.bSharedMonitoring = FALSE;
        box.bAllowedAtOpen = FALSE;
    }
}

void CSharedPrinterMonitoring::MatchServiceToAgent() {
    CTraceLog log(L"CSharedPrinterMonitoring::MatchServiceToAgent");
    const BOOL bAllowed = IsMonitoringAllowed();
    const int nState = ChkSRP();
    // 0 stands for nothing done. It remains when the service is absent and not allowed, and for
    // kScmUnavailable and kStateUnknown, which match no branch below.
    int nResult = 0;
    if (nState == kNotInstalled && bAllowed)
        nResult = SetSRP(TRUE);
    else if ((nState == kStopped || nState == kRunning) && bAllowed)
        nResult = UpdateSRP();
    else if (nState == kStopped || nState == kRunning)
        nResult = SetSRP(FALSE);
    log.Print(L"allowed %d, service %d -> %d\n", bAllowed, nState, nResult);
}

BOOL CSharedPrinterMonitoring::ApplyOnOK(HWND hDlg, LPCWSTR lpszResourcePath, const SharedBoxState& box) {
    CTraceLog log(L"CSharedPrinterMonitoring::ApplyOnOK");
    // The box is compared with the agent's state at opening, not with its last click: ticking it
    // and clearing it again leaves both flags FALSE.
    const BOOL bSwitchOn = !box.bAllowedAtOpen && box.bSharedMonitoring;
    const BOOL bSwitchOff = box.bAllowedAtOpen && !box.bSharedMonitoring;
    if (!bSwitchOn && !bSwitchOff) return FALSE;

    int nSwitchResult = 0;
    {
        CWaitDlg wait(m_strDriver, m_strPrinter, lpszResourcePath, hDlg, m_pauses.wait);
        const int nMode = bSwitchOn ? CWaitDlg::kModeOn : CWaitDlg::kModeOff;
        wait.SetMode(nMode);
        // The dialog sends the request from its timer and waits for the answer. Without a template
        // the request is made directly and no answer is awaited; without a resource module nothing
        // is switched and the result stays 0.
        if (wait.HasTemplate()) {
            wait.DoModal();
            nSwitchResult = wait.GetSwitchResult();
        } else if (wait.GetResourceModule()) {
            nSwitchResult = wait.SetWardelEx(nMode);
        }
    }
    log.Print(L"switch %s -> %d\n", bSwitchOn ? L"on" : L"off", nSwitchResult);
    if (IsWin9x()) return TRUE;

    // Asked again here because the switch above may have changed the answer.
    const BOOL bAllowed = IsMonitoringAllowed();
    const int nState = ChkSRP();
    int nResult = 0;
    if (nState == kNotInstalled) {
        // An accepted switch-on request is enough, even if the agent does not report monitoring as
        // allowed yet: with result 1, bAllowed FALSE and state -1 the service is installed.
        if ((nSwitchResult == 1 && bSwitchOn) || bAllowed) nResult = SetSRP(TRUE);
    } else if (!bAllowed || (nSwitchResult == 1 && bSwitchOff)) {
        nResult = SetSRP(FALSE);
    }
    log.Print(L"allowed %d, service %d -> %d\n", bAllowed, nState, nResult);
    return TRUE;
}

LPCWSTR CSharedPrinterMonitoring::GetServiceName() const {
    return m_strServiceName.IsEmpty() ? kDefaultServiceName : static_cast<LPCWSTR>(m_strServiceName);
}

int CSharedPrinterMonitoring::ChkSRP() const {
    CServiceHandle scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!scm) return kScmUnavailable;
    CServiceHandle service(OpenServiceW(scm.Get(), GetServiceName(), SERVICE_QUERY_STATUS));
    // Any failure to open the service ends here, a refused access included.
    if (!service) return kNotInstalled;
    SERVICE_STATUS status{};
    if (!QueryServiceStatus(service.Get(), &status)) return kStateUnknown;
    // Every state other than running counts as stopped, so a service that is still starting gives
    // kStopped.
    return status.dwCurrentState == SERVICE_RUNNING ? kRunning : kStopped;
}

CWStr CSharedPrinterMonitoring::GetServiceFolder() const {
    if (m_strServiceName.IsEmpty()) return CWStr();
    CWStr folder = CommonAppDataFolder();
    if (folder.IsEmpty()) return folder;
    folder += kServiceSubFolder;
    // The length leaves out the terminator, so at most 259 characters pass and the path still fits
    // a MAX_PATH buffer.
    return folder.GetLength() < MAX_PATH ? folder : CWStr();
}

CWStr CSharedPrinterMonitoring::GetDestinationFolder() const {
    if (CWStr folder = GetServiceFolder(); !folder.IsEmpty()) return folder;
    WCHAR system[MAX_PATH] = {};
    const UINT cch = GetSystemDirectoryW(system, MAX_PATH);
    // For a buffer that is too small the call returns the size it needs, so a value of MAX_PATH or
    // more means that nothing usable was written.
    return cch > 0 && cch < MAX_PATH ? CWStr(system) : CWStr();
}

CWStr CSharedPrinterMonitoring::GetSourcePath() const {
    WCHAR path[MAX_PATH];
    return GetStatusServicePath(path, MAX_PATH, m_strDriver, m_strModel, m_strPrinter) ? CWStr(path) : CWStr();
}

CWStr CSharedPrinterMonitoring::DestinationFor(LPCWSTR lpszSource) const {
    const CWStr folder = GetDestinationFolder();
    // The pointer stays on the last backslash, which then serves as the separator: C:\Drv\a.exe
    // and the folder D:\Svc give D:\Svc\a.exe. A source without a backslash is refused.
    LPCWSTR lpszName = wcsrchr(lpszSource, L'\\');
    if (folder.IsEmpty() || !lpszName) return CWStr();
    CWStr destination = folder + lpszName;
    return destination.GetLength() < MAX_PATH ? destination : CWStr();
}

int CSharedPrinterMonitoring::SetSRP(BOOL bInstall) { return SetSRP(bInstall, nullptr); }

int CSharedPrinterMonitoring::SetSRP(BOOL bInstall, CScopedHandle* pProcess) {
    CTraceLog log(L"CSharedPrinterMonitoring::SetSRP");
    // A removal needs the source as well, because the name of the installed copy is taken from it.
    const CWStr source = GetSourcePath();
    if (source.IsEmpty()) return kNoPath;
    FILE* pFile = _wfopen(source, L"r");
    if (!pFile) return kSourceUnreadable;
    fclose(pFile);
    const CWStr destination = DestinationFor(source);
    if (destination.IsEmpty()) return kNoPath;
    if (bInstall) {
        // Only the service's own folder is given the rights; the system folder keeps its own.
        const CWStr folder = GetServiceFolder();
        if (!folder.IsEmpty() && !PrepareServiceFolder(folder)) return kFolderFailed;
        // An existing copy is overwritten, which fails while that program is running; this is why
        // UpdateSRP removes the service first.
        if (!CopyFileW(source, destination, FALSE)) return kCopyFailed;
    }
    return StartServiceProgram(destination, bInstall, pProcess);
}

int CSharedPrinterMonitoring::StartServiceProgram(LPCWSTR lpszProgram, BOOL bInstall, CScopedHandle* pProcess) {
    CTraceLog log(L"CSharedPrinterMonitoring::StartServiceProgram");
    WCHAR line[MAX_PATH];
    // The quotes keep a path with spaces in one piece. Quotes, blank and "/IS" take 6 characters,
    // so a path of up to 253 fits the buffer with its terminator; a longer one is refused, not
    // cut.
    if (FAILED(StringCchPrintfW(line, MAX_PATH, L"\"%s\" %s", lpszProgram, bInstall ? L"/IS" : L"/R"))) return kNoPath;
    log.Print(L"%s\n", line);
    return RunProgram(line, nullptr, pProcess) ? kStarted : kStartFailed;
}

int CSharedPrinterMonitoring::CompareSRPFile(LPCWSTR lpszSource, CWStr& strDestination) const {
    if (!lpszSource || !*lpszSource) return -1;
    const CWStr destination = DestinationFor(lpszSource);
    if (destination.IsEmpty()) return -1;
    // Set before the times are read, so the caller has the path even when the result is -3; with
    // -1 it is left unchanged.
    strDestination = destination;
    FILETIME ftSource{}, ftDestination{};
    if (!ReadLastWriteTime(lpszSource, ftSource)) return -3;
    // CopyFileW keeps the last write time, so a fresh copy compares as equal and counts as
    // current. A copy whose time cannot be read counts as missing.
    if (ReadLastWriteTime(destination, ftDestination) && CompareFileTime(&ftDestination, &ftSource) >= 0) return 0;
    return 1;
}

void CSharedPrinterMonitoring::WaitForServiceRemoval(HANDLE hRemoval) const {
    // The removal program must have ended before its file can be replaced.
    WaitForSingleObject(hRemoval, m_pauses.dwServicePollMs * m_pauses.nServicePolls);
    // Ends early once the service is gone or the service manager cannot be reached, both being
    // negative. With the default pauses this adds up to 20 x 500 ms, 10 seconds, to the equally
    // long wait above.
    for (int i = 0; i < m_pauses.nServicePolls && ChkSRP() >= 0; ++i) Sleep(m_pauses.dwServicePollMs);
}

int CSharedPrinterMonitoring::UpdateSRP() {
    CTraceLog log(L"CSharedPrinterMonitoring::UpdateSRP");
    const CWStr source = GetSourcePath();
    if (source.IsEmpty()) return -1;
    CWStr destination;
    const int nCompare = CompareSRPFile(source, destination);
    if (nCompare <= 0) return nCompare;
    // Only a removal that started has anything to wait for.
    CScopedHandle removal;
    if (SetSRP(FALSE, &removal) == kStarted) WaitForServiceRemoval(removal.Get());
    // A copy that fails can leave the old program damaged or gone: a copy of it is kept.
    const CWStr backup = destination + L".old";
    const BOOL bBackup = CopyFileW(destination, backup, FALSE);
    // Runs even if the removal did not start or the waiting ran out.
    int nResult = SetSRP(TRUE);
    if (nResult == kCopyFailed && bBackup) {
        // The service is not left uninstalled: the old program is put back (a copy that could
        // not open it left it as it was) and installed again.
        MoveFileExW(backup, destination, MOVEFILE_REPLACE_EXISTING);
        log.Print(L"copy failed: the old program is installed again\n");
        // Started directly, because SetSRP would try to copy the new program again. The result
        // returned is then that of the old program's start.
        nResult = StartServiceProgram(destination, TRUE, nullptr);
    }
    // After the old program was put back there is no such file any more, and the call simply
    // fails.
    DeleteFileW(backup);
    return nResult;
}
