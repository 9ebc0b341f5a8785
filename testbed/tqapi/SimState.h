// The printer simulator's state in one library copy: the script it follows, the channels it
// has open and the lock that guards both.
#pragma once
#include <windows.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "SimScript.h"

namespace tqsim {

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
    // The status reply that the last size query announced: the read after it delivers this one,
    // as a printer delivers the status it holds, even when the script has changed in between.
    std::optional<Bytes> announcedStatus;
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

// The state of this copy; made when it loads, gone when it is freed.
extern std::unique_ptr<SimState> g_state;

class StateLock {
public:
    StateLock() { EnterCriticalSection(&g_state->lock); }
    ~StateLock() { LeaveCriticalSection(&g_state->lock); }
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;
};

// Re-reads the script when its path, time or size changed; the status sequences start again.
// Under the state lock.
void RefreshScript();
// The rule of a call, found once per call; a rule limited to N calls counts this one.
SimRule ResolveRule(const char* entry, const char* phase, int kind, const char* name, int handle);
bool Initialized();
// The open channel of a handle (under the state lock); null with -2 or -6 in result.
OpenChannelState* FindOpenChannel(int handle, int& result);

}  // namespace tqsim
