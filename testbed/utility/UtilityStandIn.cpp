// Stand-in of a printer driver's utility library: the troubleshooting entry points that the
// status model looks for and the status window calls, and the maintenance entry points that
// the tray menu calls.
//
// Scripted through the environment of the process that loads it:
//   KLV_UTILITY_SUPPORT_<n>  answer of UtIsSupportTypeW for type n (decimal; 0 when unset)
//   KLV_UTILITY_LOG          file to which every call appends one UTF-8 line
//                            "<entry point>|<printer>|<driver>|<port>|<model>|<index>"; the
//                            maintenance entry points write "<entry point>|<the four texts>|
//                            thread <id>" when called and "<entry point> returns" at the end
//   KLV_UTILITY_BLOCK        name of an event the maintenance entry points wait for (at most
//                            30 s) before they return
#include <windows.h>
#include <string>

namespace {

std::wstring Environment(const std::wstring& name) {
    WCHAR szValue[MAX_PATH] = {};
    const DWORD dwLength = GetEnvironmentVariableW(name.c_str(), szValue, MAX_PATH);
    return dwLength > 0 && dwLength < MAX_PATH ? std::wstring(szValue) : std::wstring();
}

std::wstring Text(LPCWSTR lpsz) { return lpsz != nullptr ? std::wstring(lpsz) : std::wstring(L"(null)"); }

void LogCall(LPCWSTR lpszEntry, LPCWSTR lpszPrinter, LPCWSTR lpszDriver, LPCWSTR lpszPort, LPCWSTR lpszModel,
             int iIndex) {
    const std::wstring path = Environment(L"KLV_UTILITY_LOG");
    if (path.empty()) {
        return;
    }
    const std::wstring line = std::wstring(lpszEntry) + L"|" + Text(lpszPrinter) + L"|" + Text(lpszDriver) + L"|" +
                              Text(lpszPort) + L"|" + Text(lpszModel) + L"|" + std::to_wstring(iIndex) + L"\n";
    const int iBytes =
        WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(iBytes, '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), utf8.data(), iBytes, nullptr, nullptr);
    HANDLE hFile = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD dwWritten = 0;
    WriteFile(hFile, utf8.data(), static_cast<DWORD>(utf8.size()), &dwWritten, nullptr);
    CloseHandle(hFile);
}

// A maintenance entry point: logged with its calling thread, then held until the test's
// event is set.
int Maintenance(LPCWSTR lpszEntry, LPCWSTR lpsz1, LPCWSTR lpsz2, LPCWSTR lpsz3, LPCWSTR lpsz4) {
    LogCall(lpszEntry, lpsz1, lpsz2, lpsz3, lpsz4, static_cast<int>(GetCurrentThreadId()));
    const std::wstring event = Environment(L"KLV_UTILITY_BLOCK");
    if (!event.empty()) {
        if (HANDLE hEvent = OpenEventW(SYNCHRONIZE, FALSE, event.c_str())) {
            WaitForSingleObject(hEvent, 30000);
            CloseHandle(hEvent);
        }
    }
    LogCall((std::wstring(lpszEntry) + L" returns").c_str(), nullptr, nullptr, nullptr, nullptr, 0);
    return 1;
}

}  // namespace

extern "C" {

int WINAPI UtPrintNozzleTestPatternW(LPCWSTR a, LPCWSTR b, LPCWSTR c, LPCWSTR d) {
    return Maintenance(L"UtPrintNozzleTestPatternW", a, b, c, d);
}

int WINAPI UtCleanHeadW(LPCWSTR a, LPCWSTR b, LPCWSTR c, LPCWSTR d) { return Maintenance(L"UtCleanHeadW", a, b, c, d); }

int WINAPI UtAlignGapW(LPCWSTR a, LPCWSTR b, LPCWSTR c, LPCWSTR d) { return Maintenance(L"UtAlignGapW", a, b, c, d); }

int WINAPI UtAutoCleanHeadW(LPCWSTR a, LPCWSTR b, LPCWSTR c, LPCWSTR d) {
    return Maintenance(L"UtAutoCleanHeadW", a, b, c, d);
}

int WINAPI UtIsSupportTypeW(LPCWSTR lpszPrinter, LPCWSTR lpszDriver, int iType) {
    LogCall(L"UtIsSupportTypeW", lpszPrinter, lpszDriver, nullptr, nullptr, iType);
    const std::wstring value = Environment(L"KLV_UTILITY_SUPPORT_" + std::to_wstring(iType));
    return value.empty() ? 0 : _wtoi(value.c_str());
}

int WINAPI WndInkReplacementW(LPCWSTR lpszPrinter, LPCWSTR lpszDriver, LPCWSTR lpszPort, LPCWSTR lpszModel,
                              WORD wIndex) {
    LogCall(L"WndInkReplacementW", lpszPrinter, lpszDriver, lpszPort, lpszModel, wIndex);
    return 1;
}

int WINAPI UtInkReplacementW(LPCWSTR lpszPrinter, LPCWSTR lpszDriver, LPCWSTR lpszPort, LPCWSTR lpszModel) {
    LogCall(L"UtInkReplacementW", lpszPrinter, lpszDriver, lpszPort, lpszModel, 0);
    return 1;
}

int WINAPI UtSetupfromKlvW(LPCWSTR lpszPrinter, LPCWSTR lpszDriver, LPCWSTR lpszPort, LPCWSTR lpszModel) {
    LogCall(L"UtSetupfromKlvW", lpszPrinter, lpszDriver, lpszPort, lpszModel, 0);
    return 1;
}

int WINAPI WndMethodPaperJamW(LPCWSTR lpszPrinter, LPCWSTR lpszDriver, LPCWSTR lpszPort, LPCWSTR lpszModel) {
    LogCall(L"WndMethodPaperJamW", lpszPrinter, lpszDriver, lpszPort, lpszModel, 0);
    return 1;
}

}  // extern "C"
