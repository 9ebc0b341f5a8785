// The one-shot status read: every result code, a good read's exact block, and on every path
// the simulator's log shows what was closed, released and unloaded.
#include <functional>
#include <set>

#include "BindingFixture.h"
#include "CGetPrinterStatus.h"
#include "CTqApi.h"
#include "ModuleState.h"
#include "Owners.h"
#include "TqDriverFixture.h"

using namespace bindingtest;
using tqsim::PrinterSimulatorScript;
using tqsim::SimulatedPrinter;
using tqsim::TextBytes;

namespace {

// Runs CGetPrinterStatus against a scripted printer and checks the returned code, the memory block
// and the order of the library calls. Read builds the usual script, lets the test change it,
// applies it, clears the log and makes one read, so the counts that follow belong to that read
// alone. The failure table pairs each scripted fault with its code and with the clean-up the log
// must show. The last test sets the shared binding's model check beside the one-shot one, as the
// two compare names differently.
constexpr wchar_t kOneShotPrinter[] = L"TQ OneShot Printer";
const std::string kOneShotReply = "@BDC ST2\r\n\x1F\x00ST:04;IQ:40404040;";

// The printer as the one-shot read finds it: the driver's model, two channels, one reply.
SimulatedPrinter& OneShotPrinter(PrinterSimulatorScript& script) {
    // Both channels carry the status bit 0x0004, so the mode alone does not settle which one is
    // opened.
    return script.Printer(kOneShotPrinter)
        .DeviceId("MFG:Zorva;CMD:D4;MDL:KSI-100;CLS:PRINTER;")
        .Channel(TQ_CHANNEL_LOCAL_STATUS, 0x0004)
        .Channel(TQ_CHANNEL_LOCAL, 0x0007)
        .Status(std::vector<uint8_t>(kOneShotReply.begin(), kOneShotReply.end()));
}

class OneShotStatusTest : public BindingTest {
protected:
    void SetUp() override {
        BindingTest::SetUp();
        ASSERT_TRUE(printer.Ok());
    }

    // The change callback runs before the script is applied and may alter the whole script or just
    // the printer. The reader is a temporary, destroyed before this returns, so calls made by its
    // destructor are in the log too.
    int Read(const std::function<void(PrinterSimulatorScript&, SimulatedPrinter&)>& change, HGLOBAL& hBlock) {
        PrinterSimulatorScript script;
        change(script, OneShotPrinter(script));
        // A fatal assertion needs a function returning void, so a failed Apply is only recorded
        // here and the read still runs.
        EXPECT_TRUE(sim.Apply(script));
        sim.ClearLog();
        // A non-null value that is no real block, so a null afterwards proves that ProcMain wrote
        // to it.
        hBlock = reinterpret_cast<HGLOBAL>(1);
        return CGetPrinterStatus().ProcMain(kOneShotPrinter, &hBlock);
    }

    // Built with the fixture object, so the driver is installed before SetUp runs; SetUp only
    // checks that it worked.
    ScopedTqPrinter printer{kOneShotPrinter, {}};
};

TEST_F(OneShotStatusTest, GoodReadHandsTheExactReplyInABlock) {
    HGLOBAL hBlock = nullptr;
    int nLength = Read([](auto&, auto&) {}, hBlock);
    ASSERT_EQ(static_cast<int>(kOneShotReply.size()), nLength);
    ASSERT_NE(nullptr, hBlock);
    const CGlobalMemory block(hBlock);
    ASSERT_EQ(kOneShotReply.size() + 1, GlobalSize(hBlock));
    auto* p = static_cast<const char*>(GlobalLock(hBlock));
    EXPECT_EQ(kOneShotReply, std::string(p, static_cast<size_t>(nLength)));
    EXPECT_EQ(0, p[nLength]) << "one zero byte after the reply";
    GlobalUnlock(hBlock);

    auto open = sim.Calls("TQOpenChannel");
    ASSERT_EQ(1u, open.size());
    EXPECT_EQ("0x10000005", open[0].Field("channel")) << "the first channel of the table with the status bit";
    std::vector<std::string> tail;
    for (const auto& c : sim.Calls()) tail.push_back(c.entry);
    // Keeps the step back of four entries below within the vector.
    ASSERT_GE(tail.size(), 4u);
    // The order matters: the handle is closed while the library is still initialised, and the
    // library is released while its code is still loaded.
    EXPECT_EQ((std::vector<std::string>{"TQGetStatus", "TQCloseChannel", "TQRelease", "unload"}),
              std::vector<std::string>(tail.end() - 4, tail.end()));
}

// What the log must show for a path: a channel closed, the library released, the file unloaded.
struct Ending {
    // True only where the open gave a usable handle; a refused open, a fault while opening and
    // handle 0 leave nothing to close.
    bool bClosed;
    // False only where TQInitialize itself failed or faulted, since no session was started.
    bool bReleased;
    bool bUnloaded;
};

struct CodeCase {
    const char* name;
    // Gets the script and its usual printer; a rule set on the script is used for TQInitialize,
    // the other rules are set on the printer.
    std::function<void(PrinterSimulatorScript&, SimulatedPrinter&)> change;
    int nExpected;
    Ending ending;
};

TEST_F(OneShotStatusTest, EveryFailureEndsWithItsCodeAndCleansUp) {
    // Results -8, -7 and -3 from the library come back unchanged, while a fault of either kind,
    // access or raised, becomes -99 wherever it happens. The model check here minds case, so
    // MDL:ksi-100 ends with -57 for a KSI-100 driver. A positive answer of 12 to the size query
    // gives 0 and no block.
    const CodeCase cases[] = {
        {"another model", [](auto&, auto& p) { p.DeviceId("MDL:ksi-100;"); }, -57, {false, true, true}},
        {"no model key", [](auto&, auto& p) { p.DeviceId("MFG:Zorva;"); }, -57, {false, true, true}},
        {"no status channel",
         [](auto& s, auto&) {
             // Channel adds to a printer's list, so the usual channels can only be dropped by
             // starting a new script. Mode 3 lacks bit 0x0004: the list is read, but nothing in it
             // can give status.
             s = PrinterSimulatorScript();
             s.Printer(kOneShotPrinter).DeviceId("MDL:KSI-100;").Channel(TQ_CHANNEL_LOCAL, 3);
         },
         -55,
         {false, true, true}},
        {"unbelievable size",
         [](auto&, auto& p) { p.Rule("TQGetStatus.query", "result -4 size 2000000000"); },
         -56,
         {true, true, true}},
        {"fault in the read", [](auto&, auto& p) { p.Rule("TQGetStatus.read", "access"); }, -99, {true, true, true}},
        {"exception in the model check",
         [](auto&, auto& p) { p.Rule("TQGetDeviceID.read", "raise"); },
         -99,
         {false, true, true}},
        {"exception while opening", [](auto&, auto& p) { p.Rule("TQOpenChannel", "throw"); }, -99, {false, true, true}},
        {"fault in initialise", [](auto& s, auto&) { s.Rule("TQInitialize", "access"); }, -99, {false, false, true}},
        {"initialise refused", [](auto& s, auto&) { s.Rule("TQInitialize", "result -8"); }, -8, {false, false, true}},
        {"open refused", [](auto&, auto& p) { p.Rule("TQOpenChannel", "result -7"); }, -7, {false, true, true}},
        {"handle 0", [](auto&, auto& p) { p.Rule("TQOpenChannel", "result 0"); }, 0, {false, true, true}},
        {"channel list refused",
         [](auto&, auto& p) { p.Rule("TQGetAvailableChannel.query", "result -3"); },
         -3,
         {false, true, true}},
        {"second read fails", [](auto&, auto& p) { p.Rule("TQGetStatus.read", "result -3"); }, -3, {true, true, true}},
        {"size query answers a length",
         [](auto&, auto& p) { p.Rule("TQGetStatus.query", "result 12"); },
         0,
         {true, true, true}},
        {"channel list size as the result",
         [](auto&, auto& p) { p.SizeAsResult("TQGetAvailableChannel"); },
         GPS_ERR_NO_CHANNEL,
         {false, true, true}},
        {"busy printer",
         [](auto&, auto& p) { p.Rule("TQGetStatus.read", "result -17"); },
         TQ_ERR_STATUS_READ,
         {true, true, true}},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        HGLOBAL hBlock = nullptr;
        EXPECT_EQ(c.nExpected, Read(c.change, hBlock));
        EXPECT_EQ(nullptr, hBlock) << "no block is left to the host";
        EXPECT_EQ(c.ending.bClosed ? 1u : 0u, Count("TQCloseChannel"));
        EXPECT_EQ(c.ending.bReleased ? 1u : 0u, Count("TQRelease"));
        EXPECT_EQ(c.ending.bUnloaded ? 1u : 0u, Count("unload"));
        // Holds for each path, so no module reference outlives the read.
        EXPECT_EQ(Count("load"), Count("unload"));
        // Only a handle the read opened itself is closed.
        std::set<std::string> opened;
        // Handles are compared as the log's text; a close of a handle that no open returned would
        // have a count of 0.
        for (const tqsim::SimCall& call : sim.Calls("TQOpenChannel")) opened.insert(call.Field("result"));
        for (const tqsim::SimCall& call : sim.Calls("TQCloseChannel"))
            EXPECT_EQ(1u, opened.count(call.Field("handle")));
    }
}

TEST_F(OneShotStatusTest, DeviceIdQueryWithoutASizeSkipsTheModelCheck) {
    HGLOBAL hBlock = nullptr;
    int nLength = Read(
        [](auto&, auto& p) {
            // This model would end the read with -57 if it were compared, so a full-length reply
            // proves that the check was passed over.
            p.DeviceId("MDL:OTHER;");
            p.Rule("TQGetDeviceID.query", "result 0");
        },
        hBlock);
    EXPECT_EQ(static_cast<int>(kOneShotReply.size()), nLength);
    EXPECT_NE(nullptr, CGlobalMemory(hBlock).Get());
}

TEST_F(OneShotStatusTest, MissingArgumentsAndLibraries) {
    HGLOBAL hBlock = nullptr;
    CGetPrinterStatus status;
    EXPECT_EQ(GPS_ERR_NO_PRINTER, status.ProcMain(nullptr, &hBlock));
    EXPECT_EQ(GPS_ERR_NO_PRINTER, status.ProcMain(L"", &hBlock));
    EXPECT_EQ(GPS_ERR_NO_HANDLE, status.ProcMain(kOneShotPrinter, nullptr));

    PrinterSimulatorScript script;
    OneShotPrinter(script);
    ASSERT_TRUE(sim.Apply(script));
    struct Case {
        const char* tqapi32;
        int nExpected;
        size_t nLoads;
    };
    // The shared binding falls back to TQAPI.DLL when the driver's file is missing; the one-shot
    // read reports a load error instead. A file that loads but lacks an entry point is unloaded
    // again, hence one load and one unload, and is never initialised.
    for (const Case& c : {Case{"NOSUCH.DLL", GPS_ERR_LOAD, 0}, Case{"TQNOGETSTATUS.DLL", GPS_ERR_ENTRY_MISSING, 1}}) {
        SCOPED_TRACE(c.tqapi32);
        ScopedTqPrinter other(L"TQ OneShot Missing", {c.tqapi32});
        ASSERT_TRUE(other.Ok());
        sim.ClearLog();
        hBlock = reinterpret_cast<HGLOBAL>(1);
        EXPECT_EQ(c.nExpected, CGetPrinterStatus().ProcMain(other.Printer().c_str(), &hBlock));
        EXPECT_EQ(nullptr, hBlock);
        EXPECT_EQ(c.nLoads, Count("load"));
        EXPECT_EQ(c.nLoads, Count("unload"));
        EXPECT_EQ(0u, Count("TQInitialize"));
    }
}

TEST_F(OneShotStatusTest, SharedBindingCheckIgnoresCaseAndReportsDeviceIdFailures) {
    PrinterSimulatorScript script;
    OneShotPrinter(script).DeviceId("MFG:Zorva;MDL:ksi-100;");
    ASSERT_TRUE(sim.Apply(script));
    EXPECT_EQ(1, CheckModelID(kOneShotPrinter, L"KSI-100"));
    EXPECT_EQ(-1, CheckModelID(kOneShotPrinter, L"KSI-200"));
    EXPECT_EQ(-1, CheckModelID(L"", L"KSI-100"));
    HGLOBAL hBlock = nullptr;
    // The same device ID that just passed the shared check is refused here, because the one-shot
    // comparison minds case.
    EXPECT_EQ(GPS_ERR_OTHER_MODEL, CGetPrinterStatus().ProcMain(kOneShotPrinter, &hBlock));
    // The KSI-200 check above failed, so the kept ID is no longer used. The next check makes a
    // size query and a read, two calls, and the one after it adds none.
    sim.ClearLog();
    EXPECT_EQ(1, CheckModelID(kOneShotPrinter, L"KSI-100"));
    EXPECT_EQ(2u, Count("TQGetDeviceID")) << "a device ID that failed a check is asked for again";
    EXPECT_EQ(1, CheckModelID(kOneShotPrinter, L"KSI-100"));
    EXPECT_EQ(2u, Count("TQGetDeviceID")) << "one that passed is kept";

    PrinterSimulatorScript failing;
    // The failing size query's own code, -12, is returned, which keeps a silent printer apart from
    // the -1 of a different model.
    failing.Printer(L"TQ Silent").Rule("TQGetDeviceID.query", "result -12");
    ASSERT_TRUE(sim.Apply(failing));
    EXPECT_EQ(-12, CheckModelID(L"TQ Silent", L"KSI-100"));
    EXPECT_EQ(0, base->GetReferenceCount()) << "the check drops its reference";
}

}  // namespace
