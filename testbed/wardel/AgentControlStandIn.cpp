// Stand-in of the maker's status-agent control library. It keeps the agent's state per
// printer in the current user's key "Software\KLVTestbed\Wardel", so that the state lasts
// between calls, loads and processes:
//   value "<printer>" (DWORD)   absent: not installed; 0 installed, not running; 1 running
//   "InstallResult", "StartResult", "CheckResult", "UninstallResult" (DWORD, default 0):
//                               what the entry points answer; CheckWardel leaves the state
//                               unwritten when its answer is not 0
// KLV_WARDEL_LOG names a file to which every call appends one UTF-8 line
//   "<entry point>|<printer>|<calling thread id>|<result>[|<state>]".
#include <windows.h>

#include <string>

namespace {

constexpr wchar_t kStoreKey[] = L"Software\\KLVTestbed\\Wardel";
constexpr DWORD kNotInstalled = 0xFFFFFFFF;

std::wstring Wide(const char* text) {
    if (!text) return L"(null)";
    const int count = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring wide(count > 0 ? count - 1 : 0, L'\0');
    if (count > 1) MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), count);
    return wide;
}

DWORD ReadValue(const std::wstring& name, DWORD dwDefault) {
    DWORD value = 0, size = sizeof(value);
    return RegGetValueW(HKEY_CURRENT_USER, kStoreKey, name.c_str(), RRF_RT_REG_DWORD, nullptr, &value, &size) ==
                   ERROR_SUCCESS
               ? value
               : dwDefault;
}

void WriteState(const std::wstring& printer, DWORD dwState) {
    HKEY hKey = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kStoreKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &hKey, nullptr) !=
        ERROR_SUCCESS)
        return;
    if (dwState == kNotInstalled)
        RegDeleteValueW(hKey, printer.c_str());
    else
        RegSetValueExW(hKey, printer.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwState), sizeof(dwState));
    RegCloseKey(hKey);
}

void Log(const wchar_t* entry, const std::wstring& printer, int result, const int* state = nullptr) {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"KLV_WARDEL_LOG", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    std::wstring line = std::wstring(entry) + L"|" + printer + L"|" + std::to_wstring(GetCurrentThreadId()) + L"|" +
                        std::to_wstring(result);
    if (state) line += L"|" + std::to_wstring(*state);
    line += L"\n";
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(bytes > 0 ? bytes : 0, '\0');
    if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, utf8.data(), bytes, nullptr, nullptr);
    HANDLE hFile = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(hFile, utf8.data(), static_cast<DWORD>(utf8.size() - 1), &written, nullptr);
    CloseHandle(hFile);
}

int Answer(const wchar_t* resultName) { return static_cast<int>(ReadValue(resultName, 0)); }

}  // namespace

extern "C" {

int WINAPI InstallWardel(const char* printer) {
    const std::wstring name = Wide(printer);
    if (ReadValue(name, kNotInstalled) == kNotInstalled) WriteState(name, 0);
    const int result = Answer(L"InstallResult");
    Log(L"InstallWardel", name, result);
    return result;
}

int WINAPI StartWardel(const char* printer, int mode) {
    const std::wstring name = Wide(printer);
    WriteState(name, mode == 1 ? 1 : 0);
    const int result = Answer(L"StartResult");
    Log(L"StartWardel", name, result, &mode);
    return result;
}

int WINAPI CheckWardel(const char* printer, int* state) {
    const std::wstring name = Wide(printer);
    const int result = Answer(L"CheckResult");
    if (result == 0 && state) {
        const DWORD stored = ReadValue(name, kNotInstalled);
        *state = stored == kNotInstalled ? 0 : static_cast<int>(stored);
    }
    Log(L"CheckWardel", name, result, result == 0 ? state : nullptr);
    return result;
}

int WINAPI UninstallWardel(const char* printer) {
    const std::wstring name = Wide(printer);
    WriteState(name, kNotInstalled);
    const int result = Answer(L"UninstallResult");
    Log(L"UninstallWardel", name, result);
    return result;
}

}  // extern "C"
