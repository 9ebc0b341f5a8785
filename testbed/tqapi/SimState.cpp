/*
 * Finds the script file, reloads it when it changes, and resolves rules and handles against the
 * shared state. ResolveRule is where the reload happens, so a new script takes effect with the
 * next call whose rule is resolved. Apart from the script, the use counts and status positions are
 * reset on a reload, while open channels stay.
 */
#include "SimState.h"

#include "Owners.h"

namespace tqsim {

std::unique_ptr<SimState> g_state;

namespace {

std::wstring ScriptPathSetting() {
    wchar_t buf[MAX_PATH * 2] = {};
    // A value that does not fit returns the size needed, which fails the range check, and the
    // registry is tried instead.
    DWORD n = GetEnvironmentVariableW(L"KLV_TQAPI_SCRIPT", buf, static_cast<DWORD>(std::size(buf)));
    if (n > 0 && n < std::size(buf)) return buf;
    DWORD size = sizeof buf;
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\KLVTestbed\\TQAPI", L"Script", RRF_RT_REG_SZ, nullptr, buf,
                     &size) == ERROR_SUCCESS)
        return buf;
    return {};
}

// The sharing flags let the script be edited or replaced while it is read. A file that is missing,
// unreadable, empty or of 64 MiB or more gives empty text.
std::string ReadWholeFile(const std::wstring& path) {
    std::string text;
    const CScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         0, nullptr));
    if (!file) return text;
    const HANDLE h = file.Get();
    LARGE_INTEGER size{};
    if (GetFileSizeEx(h, &size) && size.QuadPart > 0 && size.QuadPart < (64 << 20)) {
        text.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        if (!ReadFile(h, text.data(), static_cast<DWORD>(text.size()), &read, nullptr)) read = 0;
        text.resize(read);
    }
    return text;
}

}  // namespace

void RefreshScript() {
    std::wstring path = ScriptPathSetting();
    WIN32_FILE_ATTRIBUTE_DATA data{};
    bool exists = !path.empty() && GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    // All ones marks a missing file, so its disappearance counts as a change and brings back the
    // empty script.
    ULONGLONG size = exists ? (ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow : ~0ULL;
    if (path == g_state->scriptPath && size == g_state->scriptSize &&
        CompareFileTime(&data.ftLastWriteTime, &g_state->scriptTime) == 0)
        return;
    g_state->scriptPath = path;
    g_state->scriptSize = size;
    g_state->scriptTime = data.ftLastWriteTime;
    g_state->script = exists ? ParseScript(ReadWholeFile(path)) : SimScript{};
    if (g_state->script.logPath.empty() && !path.empty()) g_state->script.logPath = path + L".log";
    g_state->nextStatus.clear();
    g_state->ruleUses.clear();
}

SimRule ResolveRule(const char* entry, const char* phase, int kind, const char* name, int handle) {
    StateLock lock;
    RefreshScript();
    const SimPrinter* printer = nullptr;
    if (name) {
        printer = g_state->script.FindPrinter(kind, name);
    } else if (auto it = g_state->channels.find(handle); it != g_state->channels.end()) {
        printer = g_state->script.FindPrinter(it->second.kind, it->second.name.c_str());
    }
    std::string key;
    SimRule rule = g_state->script.FindRule(printer, entry, phase, &key);
    // With "times 2" the counts seen are 0, 1, 2: the third call gets the default behaviour, not
    // the next wider rule. Since each lookup counts, a call must resolve its rule only once.
    if (rule.times >= 0 && g_state->ruleUses[key]++ >= rule.times) return {};
    return rule;
}

bool Initialized() { return g_state->initCount > 0; }

// The missing initialization is reported before a bad handle. On success result is left as the
// caller set it.
OpenChannelState* FindOpenChannel(int handle, int& result) {
    auto it = g_state->channels.find(handle);
    if (!Initialized()) {
        result = kNotInitialized;
    } else if (it == g_state->channels.end()) {
        result = kBadHandle;
    } else {
        return &it->second;
    }
    return nullptr;
}

}  // namespace tqsim
