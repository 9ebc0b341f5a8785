// The printer simulator's script: what each simulated printer answers and how each entry
// point misbehaves. Parsed from the text format described in README.md.
#pragma once
#include <windows.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tqsim {

using Bytes = std::vector<uint8_t>;

// How one entry point misbehaves; absent fields keep the normal behaviour.
struct SimRule {
    enum class Fault { None, Access, Raise, Throw };
    bool hasResult = false;
    int result = 0;
    bool hasSize = false;
    int size = 0;
    DWORD delayMs = 0;
    Fault fault = Fault::None;
    DWORD raiseCode = 0xE0000001;
    int times = -1;  // applies to this many matching calls after the script was read; -1: all
};

struct SimChannel {
    uint32_t id = 0;
    uint16_t mode = 0;
};

// Reply to a command whose bytes begin with the prefix (an empty prefix answers any command).
struct SimReply {
    Bytes prefix;
    Bytes reply;
};

// One simulated printer (kind 1) or port (kind 0); the name "*" stands for any name of its kind.
struct SimPrinter {
    int kind = 1;
    std::string name;
    bool hasDeviceId = false;
    std::string deviceId;
    std::vector<SimChannel> channels;
    std::vector<Bytes> statuses;
    std::vector<SimReply> replies;
    bool snmp = true;
    // Entry points whose size query answers the size as its result instead of -4.
    std::set<std::string> sizeAsResult;
    std::map<std::string, SimRule> rules;

    bool Matches(int kind, const char* name) const;
    const SimReply* FindReply(const Bytes& command) const;
    const SimChannel* FindChannel(uint32_t id) const;
};

struct SimScript {
    std::wstring logPath;
    std::map<std::string, SimRule> rules;
    std::vector<SimPrinter> printers;

    const SimPrinter* FindPrinter(int kind, const char* name) const;
    // The rule for "entry.phase", else "entry": the printer's own rules before the global ones.
    // The key names the rule found (section and entry), for counting its uses.
    SimRule FindRule(const SimPrinter* printer, const char* entry, const char* phase, std::string* key = nullptr) const;
};

// Parses the script text; unknown lines are skipped so that older simulators read newer scripts.
SimScript ParseScript(const std::string& text);

}  // namespace tqsim
