// PrEntryIconDlg: asks the user whether the printer's notification-area icon should be added
// and started at logon, and acts on the answer.
#include <windows.h>

#include "CEntryIconDlg.h"
#include "CRegistryKey.h"
#include "CScopedHandle.h"
#include "CTraceLog.h"
#include "ExportRules.h"
#include "ModuleGlobals.h"
#include "ModuleState.h"
#include "SafeLibraryLoad.h"

namespace {

// The printer information's resource and bitmap libraries, lent to the module while loaded.
class LentLibraries {
public:
    LentLibraries() {
        m_hResource = LoadLibrarySafely(pBaseInfo->ResourceName);
        if (m_hResource) m_hBitmap = LoadLibrarySafely(pBaseInfo->BmpResName);
        if (Ok()) LendResourceModules(m_hResource, m_hBitmap);
    }
    ~LentLibraries() {
        if (Ok()) RestoreResourceModules();
        if (m_hBitmap) FreeLibrary(m_hBitmap);
        if (m_hResource) FreeLibrary(m_hResource);
    }
    LentLibraries(const LentLibraries&) = delete;
    LentLibraries& operator=(const LentLibraries&) = delete;
    bool Ok() const { return m_hResource && m_hBitmap; }

private:
    HMODULE m_hResource = nullptr;
    HMODULE m_hBitmap = nullptr;
};

// Yes to the question: the tray program at every logon and now.
void AcceptTrayIcon() {
    CTraceLog log(L"AcceptTrayIcon()");
    // The logon entry and the tray program's start come with the tray program's start-up code.
    log.Print(L"logon entry and tray start are not available in this build\n");
}

}  // namespace

extern "C" __declspec(dllexport) int WINAPI PrEntryIconDlg(LPCWSTR PrinterName, LPCWSTR DriverName, LPCWSTR PortName,
                                                           LPCWSTR ModelID) {
    CTraceLog log(L"PrEntryIconDlg()");
    if (RefillPrinterInformation(PrinterName, DriverName, PortName, ModelID) < 0) {
        log.Print(L"exit : refill failed\n");
        return -1;
    }
    LentLibraries libraries;
    if (!libraries.Ok()) {
        log.Print(L"exit : no resource or bitmap library\n");
        return -1;
    }
    CRegistryKey key(HKEY_CURRENT_USER, pBaseInfo->CurrentUserKey, FALSE, KEY_READ | KEY_SET_VALUE);
    if (!key.IsOpen()) {
        log.Print(L"exit : no monitoring key\n");
        return -1;
    }
    HANDLE hMutex = nullptr;
    if (!CEntryIconDlg::CreateMutex(pBaseInfo->PrinterName, &hMutex)) {
        log.Print(L"exit : the question is open already\n");
        return -1;
    }
    CScopedHandle mutex(hMutex);
    CEntryIconDlg dlg;
    dlg.SetFrames({501, 500});
    const int iAnswer = dlg.DoModal();
    if (iAnswer == 1) AcceptTrayIcon();
    else key.SetDWORD(L"TrayIconEnable", 0);
    log.Print(L"exit : answer %d\n", iAnswer);
    return 0;
}
