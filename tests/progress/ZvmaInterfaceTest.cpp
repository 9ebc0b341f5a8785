// The job-progress interface against the library stand-in (by ordinal) and the status
// service stand-in (local RPC and the named pipe).
#include <gtest/gtest.h>

#include "CRpcBinding.h"
#include "ProgressTestSupport.h"
#include "ZvmaInterface.h"

using namespace progresstest;

namespace {

// ExerciseOperations expects this id and document name back, so a change here needs the same
// change there.
const char kOneJob[] = "id=42;doc=Quarterly Report;steps=2;pages=3;ink=3\n";

using Context = ZvmaContextOwner;

Context NewContext() { return ZVMA_CreateContext(); }

// Runs every operation once on a loaded context and checks the results the callers rely on.
void ExerciseOperations(ZvmaContext* pCtx, LPCWSTR lpszPrinter) {
    // The fixed arguments reappear in the log texts that the calling tests look for, so both must
    // change together.
    const INT_PTR hOpen = ZVMA_Open(pCtx, lpszPrinter, kPort, 1, 42);
    // A failed ASSERT leaves only this helper; the calling test still goes on to its own log
    // checks.
    ASSERT_NE(0, hOpen);
    EXPECT_NE(0, ZVMA_Test(pCtx, hOpen));
    const LONG lJob = ZVMA_GetCurrentJob(pCtx, hOpen);
    // The interface has its own job numbers: 100 names the job in the calls below, while 42 is the
    // Windows job id that opened it.
    EXPECT_EQ(100, lJob);
    DWORD dwWinJob = 0, dwReturned = 0;
    EXPECT_NE(0, ZVMA_GetJobInfo(pCtx, hOpen, lJob, ZVM_JOBINFO_WINJOBID, &dwWinJob, sizeof(dwWinJob), &dwReturned));
    EXPECT_EQ(42u, dwWinJob);
    EXPECT_EQ(4u, dwReturned);
    WCHAR szDoc[65] = {};
    // The size is in bytes, not characters: 65 wide characters of 2 bytes are the size=130 seen in
    // the log.
    EXPECT_NE(0, ZVMA_GetJobInfo(pCtx, hOpen, lJob, ZVM_JOBINFO_DOCUMENT, szDoc, sizeof(szDoc), &dwReturned));
    EXPECT_STREQ(L"Quarterly Report", szDoc);
    EXPECT_NE(0, ZVMA_TestJob(pCtx, hOpen, lJob));
    ZVMA_StartProgress(pCtx, hOpen, lJob);
    const DWORD dwCommand = 1;
    EXPECT_NE(0, ZVMA_SetJobInfo(pCtx, hOpen, lJob, ZVM_JOBINFO_COMMAND, &dwCommand));
    // Two little-endian DWORDs, logged as 8 bytes: 7 becomes 07000000 and 9 becomes 09000000.
    const DWORD dwProgress[2] = {7, 9};
    EXPECT_NE(0, ZVMA_SetJobInfo(pCtx, hOpen, lJob, ZVM_JOBINFO_PROGRESS, dwProgress));
    // The result is left unchecked here; the remote test looks in the log for what was sent for
    // type 50.
    ZVMA_SetJobInfo(pCtx, hOpen, lJob, 50, &dwCommand);
    ZVMA_EndProgress(pCtx, hOpen, lJob);
    EXPECT_EQ(1, ZVMA_Close(pCtx, hOpen));
}

}  // namespace

// The handles and job numbers passed are nonzero, so the zeros returned come from the context's
// state and not from an empty argument.
TEST(ZvmaInterface, NotLoadedContextCallsNothing) {
    Context ctx = NewContext();
    ASSERT_TRUE(ctx);
    EXPECT_EQ(ZVMA_MODE_NOT_LOADED, ctx->lMode);
    DWORD dwValue = 0, dwReturned = 0;
    EXPECT_EQ(0, ZVMA_Open(ctx.get(), kUnknownPrinter, kPort, 1, 42));
    EXPECT_EQ(0, ZVMA_Test(ctx.get(), 1));
    EXPECT_EQ(0, ZVMA_GetCurrentJob(ctx.get(), 1));
    EXPECT_EQ(0, ZVMA_TestJob(ctx.get(), 1, 100));
    EXPECT_EQ(0, ZVMA_SetJobInfo(ctx.get(), 1, 100, ZVM_JOBINFO_COMMAND, &dwValue));
    EXPECT_EQ(0, ZVMA_GetJobInfo(ctx.get(), 1, 100, ZVM_JOBINFO_JOBSTATUS, &dwValue, 4, &dwReturned));
    EXPECT_EQ(0, ZVMA_StartProgress(ctx.get(), 1, 100));
    EXPECT_EQ(0, ZVMA_EndProgress(ctx.get(), 1, 100));
    EXPECT_EQ(0, ZVMA_Close(ctx.get(), 1));
    EXPECT_EQ(0, ZVMA_Free(ctx.get(), 1));
}

TEST(ZvmaInterface, LibraryModeCallsEachOrdinalWithItsArguments) {
    // Declared first so that it is destroyed last, after the context that uses the library.
    Simulation sim(kOneJob);
    Context ctx = NewContext();
    // The probe would report an EMF job, so a count of 0 after the load shows that the printer
    // name alone ruled out the remote form.
    ScopedSpoolerProbe probe(true);
    ASSERT_NE(0, ZVMA_Load(ctx.get(), L"zvipgi10.dll", kUnknownPrinter, 42, nullptr));
    EXPECT_EQ(ZVMA_MODE_LIBRARY, ctx->lMode);
    EXPECT_EQ(0, ScopedSpoolerProbe::Calls()) << "a local printer name never tries the remote form";
    ExerciseOperations(ctx.get(), kUnknownPrinter);

    EXPECT_TRUE(sim.Has({"Library zvipgi10.dll"}));
    // The text stops after the arrow because the handle's value differs from run to run.
    EXPECT_TRUE(sim.Has({"Open printer=KLV Progress Test Printer port=KLVTEST: level=1 job=42 size=4 -> "}));
    EXPECT_TRUE(sim.Has({"GetCurrentJob", "-> 100"}));
    EXPECT_TRUE(sim.Has({"GetJobInfo", "job=100 type=3 size=4 -> 1"}));
    EXPECT_TRUE(sim.Has({"GetJobInfo", "job=100 type=23 size=130 -> 1"}));
    EXPECT_TRUE(sim.Has({"StartProgress", "job=100"}));
    EXPECT_TRUE(sim.Has({"SetJobInfo", "job=100 type=201 size=4 data=01000000"}));
    EXPECT_TRUE(sim.Has({"SetJobInfo", "job=100 type=103 size=8 data=0700000009000000"}));
    EXPECT_TRUE(sim.Has({"EndProgress", "job=100"}));
    EXPECT_TRUE(sim.Has({"Close handle="}));
    EXPECT_EQ(1, ZVMA_Free(ctx.get(), ctx->hInstance));
    // A successful free also clears the instance in the context, not just the library's own state.
    EXPECT_EQ(0, ctx->hInstance);
}

// Each failure gets a fresh context, so the first cannot cause the second. The long name has 300
// characters, more than MAX_PATH (260).
TEST(ZvmaInterface, LibraryLoadFailsForMissingFileAndOverlongPath) {
    Context ctx = NewContext();
    EXPECT_EQ(0, ZVMA_Load(ctx.get(), L"zvipgi99.dll", kUnknownPrinter, 42, nullptr));
    Context ctx2 = NewContext();
    const std::wstring longName(300, L'x');
    EXPECT_EQ(0, ZVMA_Load(ctx2.get(), longName.c_str(), kUnknownPrinter, 42, nullptr));
}

TEST(ZvmaInterface, OpenWithoutPrinterOrPortCallsNothing) {
    Simulation sim(kOneJob);
    Context ctx = NewContext();
    ASSERT_NE(0, ZVMA_Load(ctx.get(), L"zvipgi10.dll", kUnknownPrinter, 42, nullptr));
    EXPECT_EQ(0, ZVMA_Open(ctx.get(), nullptr, kPort, 1, 42));
    EXPECT_EQ(0, ZVMA_Open(ctx.get(), kUnknownPrinter, nullptr, 1, 42));
    // Both refusals happen before the library is reached: its log holds no Open line, although the
    // load itself succeeded.
    EXPECT_FALSE(sim.Has({"Open"}));
}

// A server printer makes the load ask about the job type, once. The answer that it is no EMF job
// is enough to choose the library, so no status server is needed here.
TEST(ZvmaInterface, RawJobOnServerPrinterUsesLibrary) {
    Simulation sim(kOneJob);
    Context ctx = NewContext();
    ScopedSpoolerProbe probe(false);
    ASSERT_NE(0, ZVMA_Load(ctx.get(), L"zvipgi10.dll", L"\\\\PRINTSRV\\Office", 42, nullptr));
    EXPECT_EQ(ZVMA_MODE_LIBRARY, ctx->lMode);
    EXPECT_EQ(1, ScopedSpoolerProbe::Calls());
}

TEST(ZvmaInterface, OverlongServerNameFailsTheLoad) {
    Context ctx = NewContext();
    ScopedSpoolerProbe probe(true);
    // The server part alone has 260 characters. The load gives up on it before asking the spooler
    // anything, hence the count of 0.
    const std::wstring printer = L"\\\\" + std::wstring(260, L'S') + L"\\Office";
    EXPECT_EQ(0, ZVMA_Load(ctx.get(), L"zvipgi10.dll", printer.c_str(), 42, nullptr));
    EXPECT_EQ(0, ScopedSpoolerProbe::Calls());
}

// Remote form over the named pipe (a server name that is not this computer) and over local
// RPC (this computer's name spelled exactly).
struct RemoteCase {
    // Must fit localServerName: the server name decides which transport the client binds, and the
    // service has to listen on that one.
    const wchar_t* protseq;
    bool localServerName;
};

class ZvmaRemote : public ::testing::TestWithParam<RemoteCase> {};

TEST_P(ZvmaRemote, EveryProcedureCarriesItsArguments) {
    Simulation sim(kOneJob);
    // Declared after the simulation, whose paths it takes, so it is stopped before the folder with
    // the log goes away.
    StatusServer server(sim, GetParam().protseq);
    ASSERT_TRUE(server.Running());
    const std::wstring serverName = GetParam().localServerName ? ComputerName() : L"PRINTSRV";
    const std::wstring printer = L"\\\\" + serverName + L"\\Office";
    Context ctx = NewContext();
    ScopedSpoolerProbe probe(true);
    // The pipe name is unique to this server, so it has to be handed to the load for the client to
    // find this instance.
    ASSERT_NE(0, ZVMA_Load(ctx.get(), L"zvipgi10.dll", printer.c_str(), 42, server.PipeName().c_str()));
    EXPECT_EQ(ZVMA_MODE_REMOTE, ctx->lMode);
    ExerciseOperations(ctx.get(), printer.c_str());
    EXPECT_EQ(0, ctx->hOpen) << "a close that returns 1 clears the kept handle";
    DWORD dwReturned = 0;
    // The result does not matter here; the log line checked next shows that the call still went
    // out, with 15 bytes in place of the null buffer.
    ZVMA_GetJobInfo(ctx.get(), 0, 100, ZVM_JOBINFO_JOBSTATUS, nullptr, 0, &dwReturned);
    EXPECT_TRUE(sim.Has({"GetJobInfo", "job=100 type=101 size=15"})) << "an empty buffer travels as the placeholder";

    // Copies each wide character into one char, which keeps the name intact only while it is plain
    // ASCII.
    const std::string printerA(printer.begin(), printer.end());
    // The joined string is a temporary that lives until Has has returned, so its pointer stays
    // valid for the search.
    EXPECT_TRUE(sim.Has({("Load printer=" + printerA + " library=zvipgi10.dll").c_str()}));
    // Load was logged with the full name, but Open with "Office" only: the server part is dropped
    // before the remote call.
    EXPECT_TRUE(sim.Has({"Open printer=Office port=KLVTEST: level=1 job=42 size=4 -> "}));
    EXPECT_TRUE(sim.Has({"SetJobInfo", "job=100 type=201 size=4 data=01000000"}));
    EXPECT_TRUE(sim.Has({"SetJobInfo", "job=100 type=103 size=8 data=0700000009000000"}));
    // The caller passed a 4-byte value, yet 15 bytes arrive: for this type the remote form sends
    // the placeholder instead of the data.
    EXPECT_TRUE(sim.Has({"SetJobInfo", "job=100 type=50 size=15 data=5A564D415F44554D4D595F44415441"}));
    EXPECT_TRUE(sim.Has({"GetJobInfo", "job=100 type=23 size=130 -> 1"}));
    EXPECT_TRUE(sim.Has({"StartProgress", "job=100"}));
    EXPECT_TRUE(sim.Has({"EndProgress", "job=100"}));
    EXPECT_EQ(1, ZVMA_Free(ctx.get(), ctx->hInstance));
    EXPECT_EQ(0, ctx->hInstance);
    // The counterpart of the failed free in the stopped-server test, where the binding is kept.
    EXPECT_EQ(nullptr, ctx->pBinding);
    EXPECT_TRUE(sim.Has({"Free"}));
}

INSTANTIATE_TEST_SUITE_P(Transports, ZvmaRemote,
                         ::testing::Values(RemoteCase{L"pipe", false}, RemoteCase{L"local", true}));

TEST(ZvmaRemoteFailure, StoppedServerGivesFailuresWithoutEndingTheProcess) {
    Simulation sim(kOneJob);
    StatusServer server(sim, L"pipe");
    ASSERT_TRUE(server.Running());
    Context ctx = NewContext();
    ScopedSpoolerProbe probe(true);
    ASSERT_NE(0, ZVMA_Load(ctx.get(), L"zvipgi10.dll", L"\\\\PRINTSRV\\Office", 42, server.PipeName().c_str()));
    const INT_PTR hOpen = ZVMA_Open(ctx.get(), L"\\\\PRINTSRV\\Office", kPort, 1, 42);
    ASSERT_NE(0, hOpen);
    // Stopped only after a successful open, so the calls below carry a handle that was valid and
    // fail because of the missing server alone.
    server.Stop();
    DWORD dwValue = 0, dwReturned = 0;
    EXPECT_EQ(0, ZVMA_Test(ctx.get(), hOpen));
    EXPECT_EQ(0, ZVMA_GetJobInfo(ctx.get(), hOpen, 100, ZVM_JOBINFO_JOBSTATUS, &dwValue, 4, &dwReturned));
    EXPECT_EQ(0, ZVMA_SetJobInfo(ctx.get(), hOpen, 100, ZVM_JOBINFO_COMMAND, &dwValue));
    EXPECT_EQ(0, ZVMA_Close(ctx.get(), hOpen));
    EXPECT_EQ(0, ZVMA_Free(ctx.get(), ctx->hInstance));
    EXPECT_NE(nullptr, ctx->pBinding) << "a failed free leaves the binding to the final release";

    // No server at all: the load fails and the library is not tried instead.
    Context ctx2 = NewContext();
    EXPECT_EQ(0, ZVMA_Load(ctx2.get(), L"zvipgi10.dll", L"\\\\PRINTSRV\\Office", 42, server.PipeName().c_str()));
    // The mode is already remote although the load returned 0, which shows that the form is chosen
    // before the server is contacted.
    EXPECT_EQ(ZVMA_MODE_REMOTE, ctx2->lMode);
}

// After a cancel (the worker's stop) a context makes no remote call: each gives 0 and the
// service sees none, so a service that does not answer cannot hold the calls after a
// cancelled one. A reset lets the calls of the next worker go out again.
TEST(ZvmaRemoteCancel, CancelledContextCallsNothingUntilReset) {
    Simulation sim(kOneJob);
    StatusServer server(sim, L"local");
    ASSERT_TRUE(server.Running());
    const std::wstring printer = L"\\\\" + ComputerName() + L"\\Office";
    // Declared before the context, which refers to it, so that it outlives the context.
    ZvmaCallCancel cancel;
    Context ctx = ZVMA_CreateContext(&cancel);
    ScopedSpoolerProbe probe(true);
    // No pipe name is needed: the exact computer name selects local RPC, which is bound without an
    // endpoint.
    ASSERT_NE(0, ZVMA_Load(ctx.get(), L"zvipgi10.dll", printer.c_str(), 42, nullptr));
    const INT_PTR hOpen = ZVMA_Open(ctx.get(), printer.c_str(), kPort, 1, 42);
    ASSERT_NE(0, hOpen);

    cancel.Cancel(GetCurrentThread());  // no call in progress: only the later calls are affected
    // A failed call would give 0 as well, so it is the log checks below that prove nothing was
    // sent.
    EXPECT_EQ(0, ZVMA_Test(ctx.get(), hOpen));
    EXPECT_EQ(0, ZVMA_EndProgress(ctx.get(), hOpen, 100));
    EXPECT_EQ(0, ZVMA_Close(ctx.get(), hOpen));
    EXPECT_EQ(0, ZVMA_Free(ctx.get(), ctx->hInstance));
    // Relies on the case-sensitive search: the Open line already in the log contains "KLVTEST:",
    // which must not count as "Test".
    EXPECT_FALSE(sim.Has({"Test"}));
    EXPECT_FALSE(sim.Has({"EndProgress"}));
    EXPECT_FALSE(sim.Has({"Close"}));
    EXPECT_FALSE(sim.Has({"Free"}));

    cancel.Reset();
    // The old handle still works because the cancelled close and free never reached the service
    // and left the context's instance in place.
    EXPECT_NE(0, ZVMA_Test(ctx.get(), hOpen));
    EXPECT_EQ(1, ZVMA_Close(ctx.get(), hOpen));
    EXPECT_EQ(1, ZVMA_Free(ctx.get(), ctx->hInstance));
    EXPECT_TRUE(sim.Has({"Free"}));
}

// The binding chosen for a server name: local RPC without endpoint for this computer.
TEST(CRpcBinding, ProtocolFollowsTheServerName) {
    const std::wstring computer = ComputerName();
    std::wstring lower = computer;
    for (wchar_t& ch : lower) ch = towlower(ch);
    // With a name that has no upper-case letters, the computer and lower cases below would be the
    // same string with two different expected bindings.
    ASSERT_NE(computer, lower) << "the computer name has upper-case letters";
    struct Case {
        std::wstring server;
        // String bindings escape backslashes, so the endpoint \pipe\KLVTEST_EP comes back with
        // each one doubled, and the C++ literal doubles them once more. The lower-case entry shows
        // that the computer name is compared with regard to case: a different spelling goes to the
        // named pipe.
        std::wstring expected;
    } cases[] = {
        {L"", L"ncalrpc:"},
        {L".", L"ncalrpc:"},
        {L".local", L"ncalrpc:"},
        {computer, L"ncalrpc:"},
        {lower, L"ncacn_np:" + lower + L"[\\\\pipe\\\\KLVTEST_EP]"},
        {L"PRINTSRV", L"ncacn_np:PRINTSRV[\\\\pipe\\\\KLVTEST_EP]"},
    };
    for (const Case& c : cases) {
        CRpcBinding binding;
        ASSERT_TRUE(binding.Bind(c.server.c_str(), L"\\pipe\\KLVTEST_EP", L"KLVTEST_SVC")) << c.server.c_str();
        RPC_WSTR text = nullptr;
        ASSERT_EQ(RPC_S_OK, RpcBindingToStringBindingW(binding.Handle(), &text));
        EXPECT_STREQ(c.expected.c_str(), reinterpret_cast<LPCWSTR>(text)) << c.server.c_str();
        // The runtime allocates the text on each conversion, so it is released in every round.
        RpcStringFreeW(&text);
    }
    CRpcBinding byService;
    // Without an endpoint the pipe name is built from the service name: KLVTEST_SVC gives
    // \pipe\KLVTEST_SVC.
    ASSERT_TRUE(byService.Bind(L"PRINTSRV", nullptr, L"KLVTEST_SVC"));
    RPC_WSTR text = nullptr;
    ASSERT_EQ(RPC_S_OK, RpcBindingToStringBindingW(byService.Handle(), &text));
    EXPECT_STREQ(L"ncacn_np:PRINTSRV[\\\\pipe\\\\KLVTEST_SVC]", reinterpret_cast<LPCWSTR>(text));
    RpcStringFreeW(&text);
}
