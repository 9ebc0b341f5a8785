// One call of the simulator as its call log records it, and the helpers of the entries' work:
// the log line, the rule's delay and scripted result, the copy of an answer to the caller.
#pragma once
#include <windows.h>

#include <string>

#include "SimScript.h"

namespace tqsim {

std::string Hex(const void* data, size_t n);

// One line of the call log: the entry, then tab-separated name=value fields.
class LogLine {
public:
    explicit LogLine(const char* entry);
    LogLine& Add(const char* name, const std::string& value);
    LogLine& Add(const char* name, long long value) { return Add(name, std::to_string(value)); }
    LogLine& AddHex(const char* name, unsigned long value);
    // Appends the line to the call log in one write (other processes may share the file).
    void Write();

private:
    std::string m_text;
};

// A call in progress: applies its rule's delay or scripted result, and logs.
class Call {
public:
    // A call about a printer (name) or about an open channel (handle), under the rule its
    // entry point resolved.
    Call(const SimRule& rule, const char* entry, const char* phase, int kind, const char* name, int handle = 0);
    Call(const SimRule& rule, const char* entry, const char* phase, int handle)
        : Call(rule, entry, phase, -1, nullptr, handle) {}

    LogLine& Log() { return m_line; }
    // The injected fault of this call, written to the log first (the call never returns).
    SimRule LogFault() const;
    // Applies the rule's delay; true with the scripted result when the rule replaces the
    // entry's work.
    bool Begin(int* size, int& result);
    // The scripted size reported after the entry's own work.
    void OverrideSize(int* size) const {
        if (m_rule.hasSize && size) *size = m_rule.size;
    }
    int Finish(int result, const int* size = nullptr);

private:
    LogLine m_line;
    SimRule m_rule;
};

// Copies an answer into the caller's buffer: a size query (no buffer) and a buffer that is too
// small give -4 and the size needed; otherwise the byte count is stored in size.
int CopyAnswer(const void* answer, int length, void* buffer, int* size, bool& copied);
// A printer scripted with "sizeresult" answers the entry's size query with the size as the
// result instead of -4.
int SizeQueryResult(const SimPrinter* printer, const char* entry, const void* buffer, int result, const int* size);
inline const char* Phase(const void* buffer) { return buffer ? "read" : "query"; }

}  // namespace tqsim
