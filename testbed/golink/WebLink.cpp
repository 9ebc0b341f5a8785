// Stand-in of the maker's web-link library. GZ_GetURLW answers a deterministic URL built from
// its arguments, "https://www.zorva.example/gz/<category>/<model>[/<extra>]", with blanks
// written as %20; categories 1 to 20 are known, any other gives 0. When the environment names
// a log file (KLV_GOLINK_LOG), each call appends "<module>|<category>|<model>|<extra or (null)>"
// as a UTF-8 line. The copy built without GZ_freeW leaves its answer to the caller's GlobalFree.
#include <windows.h>

#include <cstring>
#include <string>

namespace {

std::wstring Escape(const wchar_t* text) {
    std::wstring out;
    for (; *text; ++text) {
        if (*text == L' ')
            out += L"%20";
        else
            out += *text;
    }
    return out;
}

std::string Utf8(const wchar_t* text) {
    if (!text) return "(null)";
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

void LogCall(int category, LPCWSTR model, LPCWSTR extra) {
    wchar_t path[MAX_PATH] = {};
    DWORD n = GetEnvironmentVariableW(L"KLV_GOLINK_LOG", path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return;
    char module[MAX_PATH] = {};
    static const char anchor = 0;
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, &anchor,
                       &self);
    GetModuleFileNameA(self, module, MAX_PATH);
    const char* name = strrchr(module, '\\');
    std::string line = std::string(name ? name + 1 : module) + "|" + std::to_string(category) + "|" + Utf8(model) +
                       "|" + Utf8(extra) + "\n";
    HANDLE h =
        CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(h);
}

}  // namespace

extern "C" {

int WINAPI GZ_GetURLW(int category, LPCWSTR model, LPCWSTR extra, LPWSTR* url) {
    LogCall(category, model, extra);
    if (!url) return 0;
    *url = nullptr;
    if (category < 1 || category > 20 || !model || !*model) return 0;
    std::wstring text = L"https://www.zorva.example/gz/" + std::to_wstring(category) + L"/" + Escape(model);
    if (extra && *extra) text += L"/" + Escape(extra);
    auto* block = static_cast<LPWSTR>(GlobalAlloc(GPTR, (text.size() + 1) * sizeof(wchar_t)));
    if (!block) return 0;
    memcpy(block, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    *url = block;
    return static_cast<int>(text.size());
}

void WINAPI GZ_freeW(LPWSTR url) {
    if (url) GlobalFree(url);
}

}  // extern "C"
