/*
 * Turns simulated calls into log lines and applies what a script rule prescribes for them. A Call
 * starts its line in the constructor, Begin waits and may supply a fixed result, and Finish adds
 * size and result and writes the line. Logging takes the module name and log path from the shared
 * g_state, which must exist before the first LogLine.
 */
#include "SimCall.h"

#include <cstdio>
#include <cstring>

#include "SimState.h"

#include "Owners.h"

namespace tqsim {
namespace {

// Tabs and line ends separate fields and records in the log, so control characters are written as
// % and two hex digits, and % itself as %25. Bytes from 0x80 up pass unchanged.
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

}  // namespace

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

LogLine::LogLine(const char* entry) : m_text(entry) { Add("module", g_state->moduleName); }

LogLine& LogLine::Add(const char* name, const std::string& value) {
    m_text += '\t';
    m_text += name;
    m_text += '=';
    m_text += Escape(value);
    return *this;
}

LogLine& LogLine::AddHex(const char* name, unsigned long value) {
    char buf[16];
    snprintf(buf, sizeof buf, "0x%08lX", value);
    return Add(name, buf);
}

// Call once per line, since the ids and the line end are added to m_text itself.
void LogLine::Write() {
    char ids[48];
    snprintf(ids, sizeof ids, "\tpid=%lu\ttid=%lu\n", GetCurrentProcessId(), GetCurrentThreadId());
    m_text += ids;
    StateLock lock;
    if (g_state->script.logPath.empty()) return;
    // Append access and a single WriteFile put each line at the current end of the file, even when
    // several processes share the log.
    const CScopedHandle file(CreateFileW(g_state->script.logPath.c_str(), FILE_APPEND_DATA,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    DWORD written = 0;
    WriteFile(file.Get(), m_text.data(), static_cast<DWORD>(m_text.size()), &written, nullptr);
}

Call::Call(const SimRule& rule, const char* entry, const char* phase, int kind, const char* name, int handle)
    : m_line(entry), m_rule(rule) {
    if (*phase) m_line.Add("phase", phase);
    if (name) m_line.Add("kind", kind).Add("name", name);
    if (!name && handle) m_line.Add("handle", handle);
}

// Logs on a copy, so m_line stays unfinished and usable by Finish. The fault is not raised here;
// the returned rule tells the caller which one applies.
SimRule Call::LogFault() const {
    switch (m_rule.fault) {
    case SimRule::Fault::None: break;
    case SimRule::Fault::Access: LogLine(m_line).Add("fault", "access").Write(); break;
    case SimRule::Fault::Raise: LogLine(m_line).Add("fault", "raise").AddHex("code", m_rule.raiseCode).Write(); break;
    case SimRule::Fault::Throw: LogLine(m_line).Add("fault", "throw").Write(); break;
    }
    return m_rule;
}

// The delay applies even when the rule sets no result. True means result is final and the normal
// answer is to be skipped.
bool Call::Begin(int* size, int& result) {
    if (m_rule.delayMs) Sleep(m_rule.delayMs);
    if (!m_rule.hasResult) return false;
    if (m_rule.hasSize && size) *size = m_rule.size;
    result = m_rule.result;
    return true;
}

int Call::Finish(int result, const int* size) {
    if (size) m_line.Add("size", *size);
    m_line.Add("result", result).Write();
    return result;
}

// On entry size holds the buffer's capacity, on return the answer's length. For a 10-byte answer
// and a size of 4, size becomes 10 and nothing is copied. An empty answer with a buffer counts as
// copied and returns 0.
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

// Changes only pure size queries: a buffer that was too small still gets kSizeReturned.
int SizeQueryResult(const SimPrinter* printer, const char* entry, const void* buffer, int result, const int* size) {
    if (buffer || result != kSizeReturned || !size || !printer || !printer->sizeAsResult.count(entry)) return result;
    return *size;
}

}  // namespace tqsim
