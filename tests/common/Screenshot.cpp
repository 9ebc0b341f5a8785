#include "Screenshot.h"

#include <cstdio>

#include "TestSupport.h"

namespace klvtest {

namespace {

// The Unix path of a Windows path (Wine's own kernel32 export); empty when unknown.
std::string UnixPath(const std::wstring& strPath) {
    using UnixNameFn = char*(CDECL*)(LPCWSTR);
    auto pfn = reinterpret_cast<UnixNameFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!pfn) return {};
    char* psz = pfn(strPath.c_str());
    if (!psz) return {};
    std::string s = psz;
    HeapFree(GetProcessHeap(), 0, psz);
    return s;
}

bool IsSafeForShell(const std::string& s) { return s.find_first_of("'\"\\$`") == std::string::npos; }

}  // namespace

std::wstring ScreenshotDir() {
    std::wstring bin = ExeDir();
    std::wstring dir = bin.substr(0, bin.find_last_of(L'\\')) + L"\\screenshots";
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
}

bool SaveScreenshot(const std::wstring& strName, HWND hWnd, DWORD dwTimeoutMs) {
    const std::wstring strPath = ScreenshotDir() + L"\\" + strName;
    const std::wstring strFailed = strPath + L".failed";
    DeleteFileW(strPath.c_str());
    DeleteFileW(strFailed.c_str());
    const std::string strUnix = UnixPath(strPath);
    if (strUnix.empty() || !IsSafeForShell(strUnix)) return false;
    std::string strCrop;
    RECT rc;
    if (hWnd && GetWindowRect(hWnd, &rc)) {
        char szCrop[96];
        std::snprintf(szCrop, sizeof szCrop, " -crop %ldx%ld+%ld+%ld +repage", rc.right - rc.left, rc.bottom - rc.top,
                      rc.left, rc.top);
        strCrop = szCrop;
    }
    // Written under a temporary name and renamed, so that the file appears complete. The X server
    // refuses a read of the screen while Wine is still changing a window (BadMatch): the read is
    // tried again a few times. A capture that fails leaves a marker, so that nobody waits for it.
    const std::string strPart = "'" + strUnix + ".part'";
    const std::string strCommand = "/bin/sh -c \"for i in 1 2 3 4 5; do xwd -root -silent >" + strPart +
                                   ".xwd && break; sleep 0.2; done; convert xwd:" + strPart + ".xwd" + strCrop +
                                   " png:" + strPart + " && mv " + strPart + " '" + strUnix + "' || touch '" + strUnix +
                                   ".failed'; rm -f " + strPart + ".xwd\"";
    std::wstring strWide(strCommand.begin(), strCommand.end());
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, strWide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
    if (pi.hThread) CloseHandle(pi.hThread);
    if (pi.hProcess) CloseHandle(pi.hProcess);
    // A Unix process gives no handle to wait on: wait for the file or the failure's marker instead.
    const DWORD dwStart = GetTickCount();
    while (!FileExists(strPath)) {
        if (DeleteFileW(strFailed.c_str()) || GetTickCount() - dwStart > dwTimeoutMs) return false;
        Sleep(50);
    }
    return true;
}

}  // namespace klvtest
