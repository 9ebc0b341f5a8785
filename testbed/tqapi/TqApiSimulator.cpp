// The printer simulator: the maker's bidirectional library as seen by the system. Every copy
// (TQAPI.DLL, TQAPI2.DLL, ...) is built from these sources; all read the script named by the
// environment variable KLV_TQAPI_SCRIPT (else HKCU "Software\KLVTestbed\TQAPI" value "Script"),
// re-read it whenever the file changes, and append one line per call to the call log.
// README.md describes the script and the log.
#include <windows.h>

#include <cstring>
#include <memory>
#include <stdexcept>

#include "SimCall.h"
#include "SimState.h"
#include "SimWork.h"

using namespace tqsim;

namespace {

// The rule of a call with its fault logged; found in a frame of its own so that the fault
// below happens with no object of this library alive on the stack (nothing to clean up while
// a caller's exception handler unwinds through the library).
__attribute__((noinline)) void FindRule(SimRule& rule, const char* entry, const char* phase, int kind, const char* name,
                                        int handle) {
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

}  // namespace

extern "C" {

// Entry points: an injected fault strikes before any of their work (SimWork.cpp) begins.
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
