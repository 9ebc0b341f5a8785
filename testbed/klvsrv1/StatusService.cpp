// The status service's job-progress endpoint. Command line:
//   klvsrv1 /script FILE /log FILE /pipe NAME /protseq local|pipe|both /ready EVENT /stop EVENT
//           [/parent PID] [/hold PROC,PROC...]
// Listens on local RPC (registered with the endpoint mapper) and/or the named pipe
// \pipe\NAME, sets the ready event, and ends when the stop event is set or the parent
// process ends. Each call of a procedure that /hold names (as the log names them: Load, Free,
// Open, Close, Test, GetCurrentJob, TestJob, SetJobInfo, GetJobInfo, StartProgress,
// EndProgress) logs "Hold PROC" and is answered only when the service ends, as a service that
// never answers. The service switches /IS, /R and /SVC are ServiceSetup.h's.
#include "JobSimulation.h"
#include "Owners.h"
#include "ServiceSetup.h"
#include "ZvmaRemote.h"
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// What the service keeps for one client between the load and the free.
struct ClientState {
    // The handle from JobSimulation's Open; 0 while nothing is open.
    INT_PTR hOpen = 0;
};

// The same answer for every client's Load: what tells clients apart is the context handle, not
// this number.
constexpr INT_PTR kInstance = 0x7A10;

// Gives null for a null pointer as well as for a context that holds null, so callers test only the
// result.
ClientState* State(ZVMA_RPC_CONTEXT* phContext) { return phContext ? static_cast<ClientState*>(*phContext) : nullptr; }

// Procedures pass the 0 for a missing state on to the simulation instead of failing here.
INT_PTR OpenHandle(ZVMA_RPC_CONTEXT* phContext) {
    ClientState* state = State(phContext);
    return state ? state->hOpen : 0;
}

struct Options {
    // An option that is not given stays empty, apart from protseq; a parent of 0 means that no
    // process is watched.
    std::wstring script, log, pipe, protseq = L"both", ready, stop, hold;
    DWORD parent = 0;
};

// The procedures held (/hold) and what ends a hold: the service's stop event and its parent.
struct Holds {
    std::vector<std::wstring> procedures;
    // Borrowed handles: wmain's CScopedHandle objects own them and keep them open until the server
    // has stopped. The first count entries are in use.
    HANDLE ends[2] = {};
    DWORD count = 0;
} g_holds;

// Splits at commas and drops empty names. In "Load,,Free" the first name ends at 4, the empty one
// at 5 is skipped, and the last runs from 6 to the end at 10.
std::vector<std::wstring> SplitNames(const std::wstring& text) {
    std::vector<std::wstring> names;
    for (size_t start = 0; start < text.size();) {
        // Without a further comma find gives npos, and the minimum turns that into the end of the
        // text.
        const size_t end = std::min(text.find(L',', start), text.size());
        if (end > start) names.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// A call of a held procedure waits until the service ends.
void HoldCall(const wchar_t* procedure) {
    // The comparison is exact, so case and spaces in the /hold list count.
    if (std::find(g_holds.procedures.begin(), g_holds.procedures.end(), procedure) == g_holds.procedures.end()) return;
    // Logged before the wait, so the log shows the hold while the call is still blocked.
    JobSimulation::Instance().Log(L"Hold %s", procedure);
    // Either handle ends the wait. With no handle open the call is logged and goes on at once.
    if (g_holds.count) WaitForMultipleObjects(g_holds.count, g_holds.ends, FALSE, INFINITE);
}

Options ParseOptions(int argc, wchar_t** argv) {
    Options options;
    // Reads pairs, so a last name without its value is ignored. An unknown name is skipped
    // together with its value, and a repeated option keeps its last value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::wstring name = argv[i], value = argv[i + 1];
        if (name == L"/script")
            options.script = value;
        else if (name == L"/log")
            options.log = value;
        else if (name == L"/pipe")
            options.pipe = value;
        else if (name == L"/protseq")
            options.protseq = value;
        else if (name == L"/ready")
            options.ready = value;
        else if (name == L"/stop")
            options.stop = value;
        else if (name == L"/hold")
            options.hold = value;
        else if (name == L"/parent")
            options.parent = wcstoul(value.c_str(), nullptr, 10);
    }
    return options;
}

// Sets up the protocols, then the interface, then the endpoint mapper entry, and listens last. The
// binding vector is filled only when local RPC is in use, and the caller has to free it.
RPC_STATUS Listen(const Options& options, RPC_BINDING_VECTOR** ppBindings) {
    RPC_STATUS status = RPC_S_OK;
    // The two protocol tests exclude rather than select: "pipe" skips local RPC, "local" skips the
    // pipe, and any other text enables both.
    if (options.protseq != L"pipe") {
        // No endpoint is named, so the system picks one; that is why clients need the endpoint
        // mapper entry made below.
        status = RpcServerUseProtseqW(reinterpret_cast<RPC_WSTR>(const_cast<wchar_t*>(L"ncalrpc")),
                                      RPC_C_PROTSEQ_MAX_REQS_DEFAULT, nullptr);
        if (status != RPC_S_OK) return status;
    }
    if (options.protseq != L"local") {
        // A fixed endpoint, which a client can reach by name without the mapper.
        const std::wstring endpoint = L"\\pipe\\" + options.pipe;
        status = RpcServerUseProtseqEpW(reinterpret_cast<RPC_WSTR>(const_cast<wchar_t*>(L"ncacn_np")),
                                        RPC_C_PROTSEQ_MAX_REQS_DEFAULT,
                                        reinterpret_cast<RPC_WSTR>(const_cast<wchar_t*>(endpoint.c_str())), nullptr);
        if (status != RPC_S_OK) return status;
    }
    status = RpcServerRegisterIf(ZvmaRemote_v1_0_s_ifspec, nullptr, nullptr);
    if (status != RPC_S_OK) return status;
    if (options.protseq != L"pipe") {
        // The vector covers all the protocols in use, so with "both" the pipe's binding is
        // registered too.
        status = RpcServerInqBindings(ppBindings);
        if (status == RPC_S_OK) status = RpcEpRegisterW(ZvmaRemote_v1_0_s_ifspec, *ppBindings, nullptr, nullptr);
        if (status != RPC_S_OK) return status;
    }
    // TRUE makes the call return at once instead of serving here, so wmain can signal that it is
    // ready and wait for the end.
    return RpcServerListen(1, RPC_C_LISTEN_MAX_CALLS_DEFAULT, TRUE);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    int nExitCode = 0;
    // The switches come first: a service command exits here without opening the endpoint.
    if (RunServiceSwitch(argc, argv, nExitCode)) return nExitCode;
    const Options options = ParseOptions(argc, argv);
    JobSimulation& simulation = JobSimulation::Instance();
    // The simulation is configured before listening starts, because remote calls use it from then
    // on.
    if (!simulation.Configure(options.script, options.log)) return 2;
    RPC_BINDING_VECTOR* pBindings = nullptr;
    const RPC_STATUS status = Listen(options, &pBindings);
    simulation.Log(L"Listen protseq=%s pipe=%s -> %ld", options.protseq.c_str(), options.pipe.c_str(), status);
    if (status != RPC_S_OK) return 3;

    // Both events are opened, not created, so the starter has to make them beforehand. One that
    // cannot be opened is left out of the steps below.
    const CScopedHandle ready(OpenEventW(EVENT_MODIFY_STATE, FALSE, options.ready.c_str()));
    const CScopedHandle stop(OpenEventW(SYNCHRONIZE, FALSE, options.stop.c_str()));
    const CScopedHandle parent(options.parent ? OpenProcess(SYNCHRONIZE, FALSE, options.parent) : nullptr);
    if (stop) g_holds.ends[g_holds.count++] = stop.Get();
    if (parent) g_holds.ends[g_holds.count++] = parent.Get();
    g_holds.procedures = SplitNames(options.hold);
    // Signalled after the holds are in place, so a client that waits for the event finds them in
    // force.
    if (ready) SetEvent(ready.Get());
    // Returns when either handle is signalled. With neither of them open, the service goes
    // straight on to shut down.
    if (g_holds.count) WaitForMultipleObjects(g_holds.count, g_holds.ends, FALSE, INFINITE);

    RpcMgmtStopServerListening(nullptr);
    // Waits for calls still in progress. Held calls wait on the same handles as the line above
    // that ended the service, so they can finish too.
    RpcMgmtWaitServerListen();
    // Null when only the pipe is used, as nothing was registered with the mapper then.
    if (pBindings) {
        RpcEpUnregister(ZvmaRemote_v1_0_s_ifspec, pBindings, nullptr);
        RpcBindingVectorFree(&pBindings);
    }
    // No call is running any more, so there is none to wait for. The null interface means all that
    // were registered.
    RpcServerUnregisterIf(nullptr, nullptr, FALSE);
    simulation.Log(L"Stopped");
    return 0;
}

// Remote procedures of the job-progress interface.

extern "C" {

// The RPC stubs allocate and free through this pair, so both must keep to the same heap.
void* __RPC_USER MIDL_user_allocate(size_t size) { return malloc(size); }

void __RPC_USER MIDL_user_free(void* memory) { free(memory); }

// The RPC runtime calls this when a client goes away without Free, so the state is released either
// way.
void __RPC_USER ZVMA_RPC_CONTEXT_rundown(ZVMA_RPC_CONTEXT hContext) { delete static_cast<ClientState*>(hContext); }

// The null context leaves the client without any state to free.
hyper ZvmaRpcLoadA(handle_t, ZVMA_RPC_CONTEXT* phContext, const char*, const char*) {
    *phContext = nullptr;
    JobSimulation::Instance().Log(L"Proc 0");
    return 0;
}

hyper ZvmaRpcLoad(handle_t, ZVMA_RPC_CONTEXT* phContext, const wchar_t* printer, const wchar_t* library) {
    // The hold comes before any work, here and in the other procedures, so a held call changes
    // nothing while it waits.
    HoldCall(L"Load");
    *phContext = new ClientState;
    JobSimulation::Instance().Log(L"Load printer=%s library=%s -> %Id", printer, library, kInstance);
    return kInstance;
}

LONG ZvmaRpcFree(ZVMA_RPC_CONTEXT* phContext) {
    HoldCall(L"Free");
    // The null stored next tells the runtime that the context is closed. Otherwise the rundown
    // could delete the same state again.
    delete State(phContext);
    *phContext = nullptr;
    JobSimulation::Instance().Log(L"Free");
    return 1;
}

hyper ZvmaRpcOpenA(ZVMA_RPC_CONTEXT*, const char*, const char*, LONG, LONG, const byte*) {
    JobSimulation::Instance().Log(L"Proc 3");
    return 0;
}

// The logged number is the procedure's place in this block counted from 0: Load is 1, Free 2,
// OpenA 3 and this one 4. The procedures logged by number answer 0 and leave the simulation's jobs
// alone.
LONG ZvmaRpcProc4(ZVMA_RPC_CONTEXT*) {
    JobSimulation::Instance().Log(L"Proc 4");
    return 0;
}

hyper ZvmaRpcProc5(ZVMA_RPC_CONTEXT*, const char*, const char*, LONG, LONG, const byte*) {
    JobSimulation::Instance().Log(L"Proc 5");
    return 0;
}

hyper ZvmaRpcOpen(ZVMA_RPC_CONTEXT* phContext, const wchar_t* printer, const wchar_t* port, LONG level, LONG size,
                  const byte* data) {
    HoldCall(L"Open");
    const INT_PTR hOpen = JobSimulation::Instance().Open(printer, port, level, data, size);
    // Only a successful open is remembered; a result of 0 leaves the stored handle as it was.
    if (hOpen && State(phContext)) State(phContext)->hOpen = hOpen;
    return hOpen;
}

LONG ZvmaRpcClose(ZVMA_RPC_CONTEXT* phContext) {
    HoldCall(L"Close");
    const LONG result = JobSimulation::Instance().Close(OpenHandle(phContext));
    // Cleared whatever Close returned, so later calls pass 0 until the next successful Open.
    if (State(phContext)) State(phContext)->hOpen = 0;
    return result;
}

LONG ZvmaRpcTest(ZVMA_RPC_CONTEXT* phContext) {
    HoldCall(L"Test");
    return JobSimulation::Instance().Test(OpenHandle(phContext));
}

LONG ZvmaRpcProc9(ZVMA_RPC_CONTEXT*, LONG, LONG, const byte*) {
    JobSimulation::Instance().Log(L"Proc 9");
    return 0;
}

LONG ZvmaRpcProc10(ZVMA_RPC_CONTEXT*, LONG) {
    JobSimulation::Instance().Log(L"Proc 10");
    return 0;
}

LONG ZvmaRpcGetCurrentJob(ZVMA_RPC_CONTEXT* phContext) {
    HoldCall(L"GetCurrentJob");
    return JobSimulation::Instance().GetCurrentJob(OpenHandle(phContext));
}

LONG ZvmaRpcTestJob(ZVMA_RPC_CONTEXT* phContext, LONG job) {
    HoldCall(L"TestJob");
    return JobSimulation::Instance().TestJob(OpenHandle(phContext), job);
}

LONG ZvmaRpcSetJobInfo(ZVMA_RPC_CONTEXT* phContext, LONG job, LONG type, LONG size, const byte* data) {
    HoldCall(L"SetJobInfo");
    // The remote call puts the size before the data, and the simulation takes the data first. Open
    // and GetJobInfo swap them in the same way.
    return JobSimulation::Instance().SetJobInfo(OpenHandle(phContext), job, type, data, size);
}

LONG ZvmaRpcProc14(ZVMA_RPC_CONTEXT*, LONG, LONG, LONG) {
    JobSimulation::Instance().Log(L"Proc 14");
    return 0;
}

LONG ZvmaRpcGetJobInfo(ZVMA_RPC_CONTEXT* phContext, LONG job, LONG type, LONG size, byte* buffer, LONG* returned) {
    HoldCall(L"GetJobInfo");
    // The simulation gets the caller's buffer and count pointer directly; nothing is copied or
    // checked here.
    return JobSimulation::Instance().GetJobInfo(OpenHandle(phContext), job, type, buffer, size, returned);
}

LONG ZvmaRpcStartProgress(ZVMA_RPC_CONTEXT* phContext, LONG job) {
    HoldCall(L"StartProgress");
    return JobSimulation::Instance().StartProgress(OpenHandle(phContext), job);
}

LONG ZvmaRpcEndProgress(ZVMA_RPC_CONTEXT* phContext, LONG job) {
    HoldCall(L"EndProgress");
    return JobSimulation::Instance().EndProgress(OpenHandle(phContext), job);
}

LONG ZvmaRpcProc18(ZVMA_RPC_CONTEXT*) {
    JobSimulation::Instance().Log(L"Proc 18");
    return 0;
}

}  // extern "C"
