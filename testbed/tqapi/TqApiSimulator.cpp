// The printer simulator: the maker's bidirectional library as seen by the system. Every copy
// (TQAPI.DLL, TQAPI2.DLL, ...) is built from this source; all read the script named by the
// environment variable KLV_TQAPI_SCRIPT (else HKCU "Software\KLVTestbed\TQAPI" value "Script"),
// re-read it whenever the file changes, and append one line per call to the call log.
// README.md describes the script and the log.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <deque>
#include <map>
#include <stdexcept>
#include <string>

#include "SimScript.h"
#include "SimSnmp.h"

using namespace tqsim;

namespace {

// Results of the simulator's own failures (the results the system relies on are in README.md).
constexpr int kFailed = -1;
constexpr int kNotInitialized = -2;
constexpr int kSizeReturned = -4;
constexpr int kBadHandle = -6;
constexpr int kNothingArrived = -10;

struct OpenChannelState {
    int kind = 1;
    std::string name;
    SimChannel channel;
    std::deque<Bytes> replies;
    unsigned cancelCount = 0;
};

struct SimState {
    SimState() { InitializeCriticalSection(&lock); }
    ~SimState() { DeleteCriticalSection(&lock); }
    SimState(const SimState&) = delete;
    SimState& operator=(const SimState&) = delete;
    CRITICAL_SECTION lock;
    CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
    HMODULE module = nullptr;
    std::string moduleName;
    std::string modulePath;
    std::wstring scriptPath;
    FILETIME scriptTime{};
    ULONGLONG scriptSize = ~0ULL;
    SimScript script;
    std::map<std::string, size_t> nextStatus;  // by "kind:name"
    std::map<std::string, int> ruleUses;       // by the rule's key, for "times N"
    std::map<int, OpenChannelState> channels;
    int nextHandle = 1;
    int initCount = 0;
};

std::unique_ptr<SimState> g_state;

class StateLock {
public:
    StateLock() { EnterCriticalSection(&g_state->lock); }
    ~StateLock() { LeaveCriticalSection(&g_state->lock); }
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;
};

std::wstring ScriptPathSetting() {
    wchar_t buf[MAX_PATH * 2] = {};
    DWORD n = GetEnvironmentVariableW(L"KLV_TQAPI_SCRIPT", buf, static_cast<DWORD>(std::size(buf)));
    if (n > 0 && n < std::size(buf)) return buf;
    DWORD size = sizeof buf;
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\KLVTestbed\\TQAPI", L"Script", RRF_RT_REG_SZ, nullptr, buf,
                     &size) == ERROR_SUCCESS)
        return buf;
    return {};
}

std::string ReadWholeFile(const std::wstring& path) {
    std::string text;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return text;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(h, &size) && size.QuadPart > 0 && size.QuadPart < (64 << 20)) {
        text.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        if (!ReadFile(h, text.data(), static_cast<DWORD>(text.size()), &read, nullptr)) read = 0;
        text.resize(read);
    }
    CloseHandle(h);
    return text;
}

// Re-reads the script when its path, time or size changed; the status sequences start again.
void RefreshScript() {
    std::wstring path = ScriptPathSetting();
    WIN32_FILE_ATTRIBUTE_DATA data{};
    bool exists = !path.empty() && GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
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

// The rule of a call, found once per call; a rule limited to N calls counts this one.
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
    if (rule.times >= 0 && g_state->ruleUses[key]++ >= rule.times) return {};
    return rule;
}

std::string Escape(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x20 || c == '%' || c == 0x7F) {
            char hex[4];
            snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string Hex(const void* data, size_t n) {
    std::string out;
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) {
        char hex[3];
        snprintf(hex, sizeof hex, "%02X", p[i]);
        out += hex;
    }
    return out;
}

// One line of the call log: the entry, then tab-separated name=value fields.
class LogLine {
public:
    explicit LogLine(const char* entry) : m_text(entry) { Add("module", g_state->moduleName); }
    LogLine& Add(const char* name, const std::string& value) {
        m_text += '\t';
        m_text += name;
        m_text += '=';
        m_text += Escape(value);
        return *this;
    }
    LogLine& Add(const char* name, long long value) { return Add(name, std::to_string(value)); }
    LogLine& AddHex(const char* name, unsigned long value) {
        char buf[16];
        snprintf(buf, sizeof buf, "0x%08lX", value);
        return Add(name, buf);
    }
    // Appends the line to the call log in one write (other processes may share the file).
    void Write() {
        char ids[48];
        snprintf(ids, sizeof ids, "\tpid=%lu\ttid=%lu\n", GetCurrentProcessId(), GetCurrentThreadId());
        m_text += ids;
        StateLock lock;
        if (g_state->script.logPath.empty()) return;
        HANDLE h = CreateFileW(g_state->script.logPath.c_str(), FILE_APPEND_DATA,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return;
        DWORD written = 0;
        WriteFile(h, m_text.data(), static_cast<DWORD>(m_text.size()), &written, nullptr);
        CloseHandle(h);
    }

private:
    std::string m_text;
};

// A call in progress: applies its rule's delay or scripted result, and logs.
class Call {
public:
    // A call about a printer (name) or about an open channel (handle), under the rule its
    // entry point resolved.
    Call(const SimRule& rule, const char* entry, const char* phase, int kind, const char* name, int handle = 0)
        : m_line(entry), m_rule(rule) {
        if (*phase) m_line.Add("phase", phase);
        if (name) m_line.Add("kind", kind).Add("name", name);
        if (!name && handle) m_line.Add("handle", handle);
    }
    Call(const SimRule& rule, const char* entry, const char* phase, int handle)
        : Call(rule, entry, phase, -1, nullptr, handle) {}

    LogLine& Log() { return m_line; }

    // The injected fault of this call, written to the log first (the call never returns).
    SimRule LogFault() const {
        switch (m_rule.fault) {
        case SimRule::Fault::None: break;
        case SimRule::Fault::Access: LogLine(m_line).Add("fault", "access").Write(); break;
        case SimRule::Fault::Raise: LogLine(m_line).Add("fault", "raise").AddHex("code", m_rule.raiseCode).Write(); break;
        case SimRule::Fault::Throw: LogLine(m_line).Add("fault", "throw").Write(); break;
        }
        return m_rule;
    }

    // Applies the rule's delay; true with the scripted result when the rule replaces the
    // entry's work.
    bool Begin(int* size, int& result) {
        if (m_rule.delayMs) Sleep(m_rule.delayMs);
        if (!m_rule.hasResult) return false;
        if (m_rule.hasSize && size) *size = m_rule.size;
        result = m_rule.result;
        return true;
    }

    // The scripted size reported after the entry's own work.
    void OverrideSize(int* size) const {
        if (m_rule.hasSize && size) *size = m_rule.size;
    }

    int Finish(int result, const int* size = nullptr) {
        if (size) m_line.Add("size", *size);
        m_line.Add("result", result).Write();
        return result;
    }

private:
    LogLine m_line;
    SimRule m_rule;
};

bool Initialized() { return g_state->initCount > 0; }

// The open channel of a handle (under the state lock); null with -2 or -6 in result.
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

std::string StatusKey(int kind, const std::string& name) { return std::to_string(kind) + ":" + name; }

// Copies an answer into the caller's buffer: a size query (no buffer) and a buffer that is too
// small give -4 and the size needed; otherwise the byte count is stored in size.
int CopyAnswer(const void* answer, int length, void* buffer, int* size, bool& copied) {
    copied = false;
    if (!size) return kFailed;
    if (!buffer || *size < length) {
        *size = length;
        return kSizeReturned;
    }
    if (length > 0) memcpy(buffer, answer, static_cast<size_t>(length));
    *size = length;
    copied = true;
    return length;
}

// The rule of a call with its fault logged; found in a frame of its own so that the fault
// below happens with no object of this library alive on the stack (nothing to clean up while
// a caller's exception handler unwinds through the library).
__attribute__((noinline)) void FindRule(SimRule& rule, const char* entry, const char* phase, int kind,
                                        const char* name, int handle) {
    rule = ResolveRule(entry, phase, kind, name, handle);
    Call(rule, entry, phase, kind, name, handle).LogFault();
}

// The call's rule, into the entry point's own frame (the simulator keeps no per-thread state:
// a library freed by its host would leave that behind); an injected fault strikes here.
void FaultPoint(SimRule& rule, const char* entry, const char* phase, int kind, const char* name, int handle) {
    FindRule(rule, entry, phase, kind, name, handle);
    switch (rule.fault) {
    case SimRule::Fault::None: return;
    case SimRule::Fault::Access: {
        volatile int* volatile nowhere = nullptr;
        *nowhere = 1;
        return;
    }
    case SimRule::Fault::Raise: RaiseException(rule.raiseCode, 0, 0, nullptr); return;
    case SimRule::Fault::Throw: throw std::runtime_error("simulated printer library failure");
    }
}

const char* Phase(const void* buffer) { return buffer ? "read" : "query"; }

// A printer scripted with "sizeresult" answers the entry's size query with the size as the
// result instead of -4.
int SizeQueryResult(const SimPrinter* printer, const char* entry, const void* buffer, int result, const int* size) {
    if (buffer || result != kSizeReturned || !size || !printer || !printer->sizeAsResult.count(entry)) return result;
    return *size;
}

int TQInitializeWork(const SimRule& rule) {
    Call call(rule, "TQInitialize", "", 0);
    int result = 0;
    if (!call.Begin(nullptr, result)) {
        StateLock lock;
        ++g_state->initCount;
    }
    return call.Finish(result);
}

int TQReleaseWork(const SimRule& rule) {
    Call call(rule, "TQRelease", "", 0);
    int result = 0;
    if (!call.Begin(nullptr, result)) {
        StateLock lock;
        if (g_state->initCount > 0) --g_state->initCount;
        else result = kNotInitialized;
    }
    return call.Finish(result);
}

// A two-call query about a printer (size query without a buffer, then the read): the rule of
// the call, the printer by kind and name, -2 before TQInitialize, and the log. answer gives
// the result for a known printer and fills buffer and size; false when the printer has no
// such answer (-1).
template <class Answer>
int PrinterQuery(const SimRule& rule, const char* entry, int kind, const char* name, void* buffer, int* size,
                 Answer answer) {
    Call call(rule, entry, Phase(buffer), kind, name);
    int result = kFailed;
    if (call.Begin(size, result)) return call.Finish(result, size);
    StateLock lock;
    const SimPrinter* printer = name ? g_state->script.FindPrinter(kind, name) : nullptr;
    if (!Initialized()) {
        result = kNotInitialized;
    } else if (printer && answer(*printer, result)) {
        call.OverrideSize(size);
        result = SizeQueryResult(printer, entry, buffer, result, size);
    }
    return call.Finish(result, size);
}

int TQGetDeviceIDWork(const SimRule& rule, int kind, const char* name, char* buffer, int* size) {
    return PrinterQuery(rule, "TQGetDeviceID", kind, name, buffer, size, [&](const SimPrinter& printer, int& result) {
        if (!printer.hasDeviceId) return false;
        bool copied = false;
        result = CopyAnswer(printer.deviceId.data(), static_cast<int>(printer.deviceId.size()), buffer, size, copied);
        if (copied) result = 0;
        return true;
    });
}

int TQGetAvailableChannelWork(const SimRule& rule, int kind, const char* name, void* buffer, int* size) {
    return PrinterQuery(rule, "TQGetAvailableChannel", kind, name, buffer, size,
                        [&](const SimPrinter& printer, int& result) {
                            // Entries of 8 bytes: channel id, mode bits, two unused bytes.
                            Bytes list(printer.channels.size() * 8, 0);
                            for (size_t i = 0; i < printer.channels.size(); ++i) {
                                memcpy(&list[i * 8], &printer.channels[i].id, 4);
                                memcpy(&list[i * 8 + 4], &printer.channels[i].mode, 2);
                            }
                            bool copied = false;
                            result = list.empty() ? 0
                                                  : CopyAnswer(list.data(), static_cast<int>(list.size()), buffer,
                                                               size, copied);
                            if (copied) result = static_cast<int>(printer.channels.size());
                            return true;
                        });
}

int TQOpenChannelWork(const SimRule& rule, int kind, const char* name, unsigned long channelId) {
    Call call(rule, "TQOpenChannel", "", kind, name);
    call.Log().AddHex("channel", channelId);
    int result = kFailed;
    if (call.Begin(nullptr, result)) return call.Finish(result);
    StateLock lock;
    const SimPrinter* printer = name ? g_state->script.FindPrinter(kind, name) : nullptr;
    const SimChannel* channel = printer ? printer->FindChannel(static_cast<uint32_t>(channelId)) : nullptr;
    if (!Initialized()) {
        result = kNotInitialized;
    } else if (channel) {
        result = g_state->nextHandle++;
        g_state->channels[result] = {kind, name, *channel, {}, 0};
    }
    return call.Finish(result);
}

int TQCloseChannelWork(const SimRule& rule, int handle) {
    Call call(rule, "TQCloseChannel", "", handle);
    int result = 0;
    if (call.Begin(nullptr, result)) return call.Finish(result);
    StateLock lock;
    result = g_state->channels.erase(handle) ? 0 : kBadHandle;
    WakeAllConditionVariable(&g_state->changed);
    return call.Finish(result);
}

int TQSetOptionWork(const SimRule& rule, int handle, int option, void*, int) {
    Call call(rule, "TQSetOption", "", handle);
    call.Log().Add("option", option);
    int result = 0;
    call.Begin(nullptr, result);
    return call.Finish(result);
}

int TQGetOptionWork(const SimRule& rule, int handle, int option, void*, int* size) {
    Call call(rule, "TQGetOption", "", handle);
    call.Log().Add("option", option);
    int result = 0;
    call.Begin(size, result);
    return call.Finish(result);
}

int TQReceiveCancelWork(const SimRule& rule, int handle) {
    Call call(rule, "TQReceiveCancel", "", handle);
    int result = 0;
    if (call.Begin(nullptr, result)) return call.Finish(result);
    StateLock lock;
    if (OpenChannelState* channel = FindOpenChannel(handle, result)) {
        ++channel->cancelCount;
        WakeAllConditionVariable(&g_state->changed);
    }
    return call.Finish(result);
}

int TQGetStatusWork(const SimRule& rule, int handle, void* buffer, int* size) {
    Call call(rule, "TQGetStatus", Phase(buffer), handle);
    int result = kFailed;
    if (call.Begin(size, result)) return call.Finish(result, size);
    StateLock lock;
    OpenChannelState* channel = FindOpenChannel(handle, result);
    const SimPrinter* printer = channel ? g_state->script.FindPrinter(channel->kind, channel->name.c_str()) : nullptr;
    if (!channel) return call.Finish(result);
    if (printer && !printer->statuses.empty() && size) {
        // Each reply read moves on to the next scripted reply; the last one stays.
        size_t& next = g_state->nextStatus[StatusKey(channel->kind, channel->name)];
        const Bytes& reply = printer->statuses[std::min(next, printer->statuses.size() - 1)];
        bool copied = false;
        result = CopyAnswer(reply.data(), static_cast<int>(reply.size()), buffer, size, copied);
        if (copied) ++next;
        call.OverrideSize(size);
        result = SizeQueryResult(printer, "TQGetStatus", buffer, result, size);
    } else {
        result = 0;
    }
    return call.Finish(result, size);
}

int TQSendWork(const SimRule& rule, int handle, const void* data, int length) {
    Call call(rule, "TQSend", "", handle);
    call.Log().Add("length", length).Add("data", data && length > 0 ? Hex(data, length) : "");
    int result = kFailed;
    if (call.Begin(nullptr, result)) return call.Finish(result);
    StateLock lock;
    if (OpenChannelState* channel = FindOpenChannel(handle, result); channel && data && length >= 0) {
        Bytes command(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
        const SimPrinter* printer = g_state->script.FindPrinter(channel->kind, channel->name.c_str());
        SnmpRequest request;
        bool network = (channel->channel.mode & 0x8000) && ParseSnmpGetRequest(command, request);
        if (network) command = request.command;
        const SimReply* reply = printer ? printer->FindReply(command) : nullptr;
        if (reply && (!network || printer->snmp)) {
            channel->replies.push_back(network ? BuildSnmpGetResponse(request, reply->reply) : reply->reply);
            WakeAllConditionVariable(&g_state->changed);
        }
        result = length;
    }
    return call.Finish(result);
}

int TQReceiveWork(const SimRule& rule, int handle, void* buffer, int* size, int waitMs) {
    Call call(rule, "TQReceive", Phase(buffer), handle);
    call.Log().Add("wait", waitMs);
    int result = kFailed;
    if (call.Begin(size, result)) return call.Finish(result, size);
    StateLock lock;
    OpenChannelState* channel = FindOpenChannel(handle, result);
    if (!channel || !size) return call.Finish(channel ? kFailed : result);
    // Waits for a reply; a cancel or the channel's close ends the wait.
    unsigned cancelCount = channel->cancelCount;
    auto it = g_state->channels.find(handle);
    ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(waitMs > 0 ? waitMs : 0);
    for (;;) {
        it = g_state->channels.find(handle);
        if (it == g_state->channels.end() || it->second.cancelCount != cancelCount) {
            call.Log().Add("cancelled", 1);
            return call.Finish(kNothingArrived);
        }
        if (!it->second.replies.empty()) break;
        ULONGLONG now = GetTickCount64();
        if (now >= deadline) return call.Finish(kNothingArrived);
        SleepConditionVariableCS(&g_state->changed, &g_state->lock, static_cast<DWORD>(deadline - now));
    }
    const Bytes& reply = it->second.replies.front();
    bool copied = false;
    result = CopyAnswer(reply.data(), static_cast<int>(reply.size()), buffer, size, copied);
    if (copied) {
        call.Log().Add("data", Hex(reply.data(), reply.size()));
        it->second.replies.pop_front();
    }
    call.OverrideSize(size);
    return call.Finish(result, size);
}

}  // namespace

extern "C" {

// Entry points: an injected fault strikes before any of the work above begins.
int WINAPI TQInitialize() {
    SimRule rule;
    FaultPoint(rule, "TQInitialize", "", -1, nullptr, 0);
    return TQInitializeWork(rule);
}

int WINAPI TQRelease() {
    SimRule rule;
    FaultPoint(rule, "TQRelease", "", -1, nullptr, 0);
    return TQReleaseWork(rule);
}

int WINAPI TQGetDeviceID(int kind, const char* name, char* buffer, int* size) {
    SimRule rule;
    FaultPoint(rule, "TQGetDeviceID", Phase(buffer), kind, name, 0);
    return TQGetDeviceIDWork(rule, kind, name, buffer, size);
}

int WINAPI TQGetAvailableChannel(int kind, const char* name, void* buffer, int* size) {
    SimRule rule;
    FaultPoint(rule, "TQGetAvailableChannel", Phase(buffer), kind, name, 0);
    return TQGetAvailableChannelWork(rule, kind, name, buffer, size);
}

int WINAPI TQOpenChannel(int kind, const char* name, unsigned long channelId) {
    SimRule rule;
    FaultPoint(rule, "TQOpenChannel", "", kind, name, 0);
    return TQOpenChannelWork(rule, kind, name, channelId);
}

int WINAPI TQCloseChannel(int handle) {
    SimRule rule;
    FaultPoint(rule, "TQCloseChannel", "", -1, nullptr, handle);
    return TQCloseChannelWork(rule, handle);
}

int WINAPI TQSetOption(int handle, int option, void* value, int size) {
    SimRule rule;
    FaultPoint(rule, "TQSetOption", "", -1, nullptr, handle);
    return TQSetOptionWork(rule, handle, option, value, size);
}

int WINAPI TQGetOption(int handle, int option, void* value, int* size) {
    SimRule rule;
    FaultPoint(rule, "TQGetOption", "", -1, nullptr, handle);
    return TQGetOptionWork(rule, handle, option, value, size);
}

int WINAPI TQReceiveCancel(int handle) {
    SimRule rule;
    FaultPoint(rule, "TQReceiveCancel", "", -1, nullptr, handle);
    return TQReceiveCancelWork(rule, handle);
}

int WINAPI TQGetStatus(int handle, void* buffer, int* size) {
    SimRule rule;
    FaultPoint(rule, "TQGetStatus", Phase(buffer), -1, nullptr, handle);
    return TQGetStatusWork(rule, handle, buffer, size);
}

int WINAPI TQSend(int handle, const void* data, int length) {
    SimRule rule;
    FaultPoint(rule, "TQSend", "", -1, nullptr, handle);
    return TQSendWork(rule, handle, data, length);
}

int WINAPI TQReceive(int handle, void* buffer, int* size, int waitMs) {
    SimRule rule;
    FaultPoint(rule, "TQReceive", Phase(buffer), -1, nullptr, handle);
    return TQReceiveWork(rule, handle, buffer, size, waitMs);
}

// Only the copies built with TqApiEnvInfo.def export it: the environment is unknown here.
int WINAPI TQGetEnvInfo(void*, int* size) {
    if (size) *size = 0;
    return 0;
}

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        g_state = std::make_unique<SimState>();
        g_state->module = instance;
        char path[MAX_PATH] = {};
        GetModuleFileNameA(instance, path, MAX_PATH);
        const char* slash = strrchr(path, '\\');
        g_state->moduleName = slash ? slash + 1 : path;
        g_state->modulePath = path;
        {
            StateLock lock;
            RefreshScript();
        }
        LogLine("load").Add("path", g_state->modulePath).Write();
    } else if (reason == DLL_PROCESS_DETACH && g_state) {
        LogLine("unload").Add("reason", reserved ? "exit" : "free").Write();
        if (!reserved) g_state.reset();
    }
    return TRUE;
}
