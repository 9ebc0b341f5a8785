/*
 * Sets the process-wide module handles and support host first, then the log, then runs the
 * application object and its message loop. When InitInstance fails the loop is skipped and the
 * exit code stays 0, but Close, DisableDriverRegistry and the end line of the log still run.
 */
#include "TrayProgram.h"

#include "CRegistryKey.h"
#include "CTrayIconApp.h"
#include "DebugLog.h"
#include "DriverRegistrySwitch.h"
#include "ModuleState.h"
#include "SupportHost.h"

namespace {

// The simple log: "klvtlog.LOG" in the temporary-files folder (else "C:\klvtlog.LOG"), on
// when the current user's "SOFTWARE\Zorva\KLV3" value "Z_KIC" is a non-zero DWORD.
void StartLog() {
    WCHAR szPath[MAX_PATH] = {};
    const DWORD n = GetTempPathW(MAX_PATH, szPath);
    // A result of MAX_PATH or more means the buffer was too small. The file name has 11
    // characters, so a folder path of 248 still fits: 259 plus the NUL.
    if (n == 0 || n >= MAX_PATH || wcslen(szPath) + wcslen(L"klvtlog.LOG") >= MAX_PATH) {
        wcscpy(szPath, L"C:\\klvtlog.LOG");
    } else {
        wcscat(szPath, L"klvtlog.LOG");
    }
    SetDebugLog(FALSE, nullptr);
    CRegistryKey key(HKEY_CURRENT_USER, L"SOFTWARE\\Zorva\\KLV3", FALSE, KEY_READ);
    if (key.IsOpen() && key.QueryDWORD(L"Z_KIC", 0) != 0) SetDebugLog(TRUE, szPath);
}

}  // namespace

int RunTrayProgram(HINSTANCE hInstance, LPCWSTR lpszCommandLine, const TrayTimings& timings) {
    SetOwnModuleHandle(hInstance);
    SetResourceModuleHandle(hInstance);
    SetSupportHost(SupportHost::TrayProgram);
    StartLog();
    WriteDebugLog(L"***** LOG START ******");
    CTrayIconApp theApp(timings);
    MSG msg{};
    if (theApp.InitInstance(lpszCommandLine, hInstance)) {
        // GetMessageW gives 0 for the quit message and -1 for an error, and either ends the loop.
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    theApp.Close();
    DisableDriverRegistry();
    WriteDebugLog(L"***** LOG END ******");
    return static_cast<int>(msg.wParam);
}
