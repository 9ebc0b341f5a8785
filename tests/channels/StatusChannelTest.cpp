/*
 * Runs the printer status threads against a simulated printer and checks what they report, store
 * and ask for. CDetailTqStatus polls: it checks the model, opens a status channel, reads the
 * reply, stores it under the printer's monitoring key and reports the outcome to a window or a
 * callback, while CTqStatChannel reads once into its own buffer. Most tests follow one path: apply
 * a simulator script, add the key, start the thread, wait for reports, end the thread, then
 * compare messages, registry values and the simulator's call log. Other tests call the check and
 * read methods directly, without a thread.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "BindingFixture.h"
#include "CDetailTqStatus.h"
#include "ChannelTestSupport.h"
#include "MonitorTargetKey.h"
#include "Owners.h"
#include "ServiceMapFixture.h"

using channeltest::MessageSink;
using channeltest::PostedMessage;
using tqsim::TextBytes;

namespace {

constexpr wchar_t kStatusPrinter[] = L"\\\\PS1\\Stat Printer";
// The printer's name with its backslashes turned into slashes, since a kernel object name may not
// contain a backslash after its namespace prefix.
constexpr wchar_t kMapName[] = L"Z_KSRV_//PS1/Stat Printer";
constexpr wchar_t kModel[] = L"KSI-100";
const std::string kReply = "@BDC ST2\r\nST:04;IQ:414141;";
// Short pauses: a polling period of n "seconds" is n cycles of 100 ms.
constexpr StatusThreadPauses kStatusPauses{20, 100};

// Verdicts can be negative but WPARAM is unsigned, so the value goes back through the signed
// INT_PTR: a posted -2 is read as -2 again.
int Param(const PostedMessage& m) { return static_cast<int>(static_cast<INT_PTR>(m.wParam)); }

std::vector<int> Params(const std::vector<PostedMessage>& msgs) {
    std::vector<int> out;
    for (const PostedMessage& m : msgs) out.push_back(Param(m));
    return out;
}

// An owner without a window: the reports its callback got on the status thread.
struct CallbackOwner {
    // Filled on the status thread without a lock; the tests read it after EndStatusThread(TRUE).
    std::vector<std::pair<UINT, int>> calls;
    // Manual-reset, so a report that comes before the test starts waiting is not lost.
    CScopedHandle done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};

    static void Record(void* user, UINT msg, WPARAM wParam, LPARAM) {
        auto* o = static_cast<CallbackOwner*>(user);
        // The call is recorded before the event is set, so a woken waiter finds at least one
        // entry.
        o->calls.emplace_back(msg, static_cast<int>(static_cast<INT_PTR>(wParam)));
        SetEvent(o->done.Get());
    }
};

// The status threads against the simulator, with a monitoring key for the printer. The
// keys are shared by the prefix (LOCKS monitorkeys).
class StatusChannelTest : public channeltest::SimulatorTest {
protected:
    // Applies the default script; a test that needs another printer applies its own on top before
    // it starts anything.
    void SetUp() override {
        SimulatorTest::SetUp();
        ASSERT_TRUE(sim.Apply(Script()));
    }
    void TearDown() override {
        SimulatorTest::TearDown();
        DeleteKey();
    }

    // The default device ID spells the model "ksi-100" while kModel is "KSI-100", so each test on
    // the default script also relies on the model comparison ignoring case.
    tqsim::PrinterSimulatorScript Script(const std::string& deviceId = "MFG:Zorva;CMD:ESCPL2;MDL:ksi-100;CLS:PRINTER;",
                                         uint32_t channel = TQ_CHANNEL_LOCAL, uint16_t mode = 0x0007) const {
        tqsim::PrinterSimulatorScript script;
        script.Printer(kStatusPrinter).DeviceId(deviceId).Channel(channel, mode).Status(TextBytes(kReply));
        return script;
    }

    // keyPath is relative to HKEY_CURRENT_USER and stays empty until this has run. The ASSERT
    // leaves only this helper, not the calling test.
    void AddKey() {
        WCHAR path[MAX_PATH];
        ASSERT_EQ(AddTargetPrnKey(kStatusPrinter, 0, path), 0);
        keyPath = path;
    }
    // Loops because the printer may have more than one key. GetTargetPrnKey returns 0 as long as
    // it finds one, and a failed delete leaves the loop through the ASSERT, so it cannot spin
    // forever.
    void DeleteKey() {
        WCHAR path[MAX_PATH];
        while (GetTargetPrnKey(kStatusPrinter, 0, path, MAX_PATH) == 0) ASSERT_EQ(DeleteRegTree(path), 0);
    }
    // Asks for the size first, then reads that many bytes. A missing value gives an empty vector,
    // which matches none of the expected replies.
    std::vector<BYTE> StoredStatus() const {
        DWORD cb = 0;
        if (RegGetValueW(HKEY_CURRENT_USER, keyPath.c_str(), L"Status", RRF_RT_REG_BINARY, nullptr, nullptr, &cb) !=
            ERROR_SUCCESS)
            return {};
        std::vector<BYTE> data(cb);
        RegGetValueW(HKEY_CURRENT_USER, keyPath.c_str(), L"Status", RRF_RT_REG_BINARY, nullptr, data.data(), &cb);
        return data;
    }
    DWORD StoredDword(const wchar_t* name) const {
        // The starting value 0xFFFFFFFF is what the caller gets when the value cannot be read, so
        // a missing entry is not mistaken for a channel number.
        DWORD v = 0xFFFFFFFF, cb = sizeof v;
        RegGetValueW(HKEY_CURRENT_USER, keyPath.c_str(), name, RRF_RT_REG_DWORD, nullptr, &v, &cb);
        return v;
    }
    // A period of 0 leaves the default in force, for example 30 for a network channel. The checks
    // are EXPECTs because ASSERT cannot be used in a function that returns a value. Callers
    // declare the sink before the returned object, so the window outlives the thread that posts to
    // it.
    std::unique_ptr<CDetailTqStatus> Start(MessageSink& sink, int localPeriod = 0, int networkPeriod = 0,
                                           StatusThreadPauses pauses = kStatusPauses) {
        auto status = std::make_unique<CDetailTqStatus>(TQ_KIND_PRINTER, kStatusPrinter, pauses);
        EXPECT_TRUE(status->Initialize(kStatusPrinter, L"", kModel, kStatusPrinter));
        status->SetPollPeriods(localPeriod, networkPeriod);
        EXPECT_EQ(status->StartStatusThread(sink.Window(), nullptr, nullptr), 1);
        return status;
    }
    std::wstring keyPath;
};

}  // namespace

TEST_F(StatusChannelTest, StoresEachReplyAndPollsAtTheLocalPeriod) {
    AddKey();
    MessageSink sink;
    // Cycles long enough that two of them cannot pass for five.
    auto status = Start(sink, 2, 0, {20, 250});
    EXPECT_STREQ(status->GetMapName(), kMapName);
    EXPECT_EQ(status->StartStatusThread(sink.Window(), nullptr, nullptr), 0) << "already running";
    EXPECT_FALSE(status->Initialize(kStatusPrinter, L"", kModel, L"other")) << "refused while running";
    ASSERT_TRUE(sink.WaitFor(2, 6000, WM_RESULT_TQSTATUS));
    EXPECT_EQ(status->GetPollSeconds(), 2);
    // Polling ends before the messages are compared, as the list must hold exactly two.
    status->EndStatusThread(TRUE);

    const std::vector<PostedMessage> msgs = sink.Messages(WM_RESULT_TQSTATUS);
    EXPECT_EQ(Params(msgs), (std::vector<int>{1, 1}));
    const DWORD gap = msgs[1].dwTick - msgs[0].dwTick;
    // Two cycles of 250 ms make about 500 ms between reports. The bounds allow for timer jitter,
    // and the upper one stays below the 1250 ms that five cycles would take.
    EXPECT_GE(gap, 375u);
    EXPECT_LE(gap, 950u);  // not the default 5 cycles
    EXPECT_TRUE(sink.Messages(WM_RESULT_TQDEVICEID).empty());
    EXPECT_EQ(StoredStatus(), std::vector<BYTE>(kReply.begin(), kReply.end()));
    EXPECT_EQ(StoredDword(L"Channel"), TQ_CHANNEL_LOCAL);
    // The model was checked once; later polls trust it.
    EXPECT_EQ(sim.Calls("TQGetDeviceID").size(), 2u);  // size query and read
}

TEST_F(StatusChannelTest, NetworkChannelUsesTheNetworkPeriod) {
    ASSERT_TRUE(sim.Apply(Script("MDL:KSI-100;", TQ_CHANNEL_NETWORK, 0x8007)));
    AddKey();
    MessageSink sink;
    // Both periods are left at 0, so the 30 below is the network default.
    auto status = Start(sink);
    ASSERT_TRUE(sink.WaitFor(1, 3000, WM_RESULT_TQSTATUS));
    EXPECT_EQ(status->GetSelectedChannelId(), TQ_CHANNEL_NETWORK);
    EXPECT_EQ(status->GetPollSeconds(), 30);
    // New periods can be set while the thread runs, and GetPollSeconds follows at once.
    status->SetPollPeriods(0, 12);
    EXPECT_EQ(status->GetPollSeconds(), 12);
    status->EndStatusThread(TRUE);
    EXPECT_EQ(StoredDword(L"Channel"), TQ_CHANNEL_NETWORK);
}

TEST_F(StatusChannelTest, TakesTheStoredReplyWhileTheServicePrints) {
    AddKey();
    // Differs from kReply (ST:03 against ST:04), so the last check can tell this stored reply from
    // one read from the simulator.
    const std::string stored = "@BDC ST2\r\nST:03;";
    ASSERT_EQ(SetStatusInfoToRegistry(kStatusPrinter, L"", reinterpret_cast<const BYTE*>(stored.data()),
                                      static_cast<DWORD>(stored.size()), TQ_CHANNEL_LOCAL),
              0);
    SetComStatus(kStatusPrinter, L"", COMSTATUS_NEW_REPLY);
    // The mapping must exist before the thread starts, so that the first cycle already finds the
    // service printing.
    klvtest::ScopedServiceMap map(kMapName);
    ASSERT_TRUE(map.Ok());
    MessageSink sink;
    auto status = Start(sink, 5, 30);
    ASSERT_TRUE(sink.WaitFor(1, 2500, WM_RESULT_TQSTATUS));
    EXPECT_TRUE(status->IsPrinting());
    // While the service prints, the period of 5 passed to Start gives way to 1, because only the
    // registry is looked at.
    EXPECT_EQ(status->GetPollSeconds(), 1);
    // Taking a reply resets the state. Without that the same reply would be posted again on every
    // cycle.
    EXPECT_EQ(GetComStatus(kStatusPrinter, L""), COMSTATUS_NO_NEW_REPLY) << "taken over";
    // The next cycles find no new reply and post nothing.
    sink.Pump(4 * kStatusPauses.dwCycleMs);
    EXPECT_EQ(sink.Messages(WM_RESULT_TQSTATUS).size(), 1u);
    // A polling host stores a new reply: it is handed on within a cycle.
    SetComStatus(kStatusPrinter, L"", COMSTATUS_NEW_REPLY);
    ASSERT_TRUE(sink.WaitFor(2, 2000, WM_RESULT_TQSTATUS));
    // A communication state that the host wrote arrives as a device-ID verdict.
    SetComStatus(kStatusPrinter, L"", COMSTATUS_ERROR);
    ASSERT_TRUE(sink.WaitFor(1, 2000, WM_RESULT_TQDEVICEID));
    status->EndStatusThread(TRUE);

    EXPECT_EQ(Params(sink.Messages(WM_RESULT_TQSTATUS)), (std::vector<int>{1, 1}));
    // COMSTATUS_ERROR arrives as -3, the verdict that GetComStatusResult gives for it.
    EXPECT_EQ(Param(sink.Messages(WM_RESULT_TQDEVICEID)[0]), -3);
    EXPECT_TRUE(sim.Calls("TQGetStatus").empty()) << "the printer is not asked while it prints";
    EXPECT_EQ(StoredStatus(), std::vector<BYTE>(stored.begin(), stored.end()));
}

// A mapping of the service's name that another program made first, before the window opens,
// without the service's record: the printer is not taken as printing and is asked itself.
TEST_F(StatusChannelTest, MappingMadeFirstByAnotherProgramIsNotTheService) {
    AddKey();
    // The mapping has the right name but no record bytes are written into it.
    klvtest::ScopedServiceMap squatter(kMapName, {}, 0);
    ASSERT_TRUE(squatter.Ok());
    MessageSink sink;
    auto status = Start(sink, 5, 30);
    ASSERT_TRUE(sink.WaitFor(1, 2500, WM_RESULT_TQSTATUS));
    EXPECT_FALSE(status->IsPrinting());
    // The period passed for a local channel, not the 1 used while the service prints.
    EXPECT_EQ(status->GetPollSeconds(), 5);
    status->EndStatusThread(TRUE);
    EXPECT_EQ(Param(sink.Messages(WM_RESULT_TQSTATUS)[0]), 1);
    EXPECT_FALSE(sim.Calls("TQGetStatus").empty()) << "the printer itself is asked";
    EXPECT_EQ(StoredStatus(), std::vector<BYTE>(kReply.begin(), kReply.end()));
}

// Only a mapping that starts with the service's record for its own name counts.
TEST(ServicePrintingMap, OnlyTheServicesRecordCounts) {
    constexpr wchar_t kName[] = L"Z_KSRV_KLV Map Form Printer";
    const ServicePrintingRecord sound = klvtest::ServiceRecordFor(kName);
    ServicePrintingRecord wrongSize = sound;
    // Two bytes, one wchar_t, short of the real size.
    wrongSize.cbSize = sizeof sound - 2;
    ServicePrintingRecord wrongSignature = sound;
    // Inverting the signature changes every bit of it.
    wrongSignature.dwSignature = ~kServicePrintingSignature;
    const ServicePrintingRecord otherName = klvtest::ServiceRecordFor(L"Z_KSRV_Another Printer");
    ServicePrintingRecord unterminated = sound;
    // Leaves no terminator in the name array, so a comparison has to stop at the array's end.
    std::fill(std::begin(unterminated.szMapName), std::end(unterminated.szMapName), L'Z');
    // cbRecord is how many bytes of the record are written, and cbMapping is the size of the
    // mapping that holds them.
    struct Case {
        const char* label;
        ServicePrintingRecord record;
        DWORD cbRecord;
        DWORD cbMapping;
        BOOL bService;
    };
    // Each bad case spoils one thing and leaves the rest sound, so a failure points at one check.
    // In the cut case 10 bytes of the name are written, which is five characters: "Z_KSR".
    const Case cases[] = {
        {"the service's record", sound, sizeof sound, 4096, TRUE},
        {"the record filling the whole mapping", sound, sizeof sound, sizeof sound, TRUE},
        {"empty", sound, 0, 4096, FALSE},
        {"the record cut inside the name", sound, static_cast<DWORD>(offsetof(ServicePrintingRecord, szMapName) + 10),
         4096, FALSE},
        {"another size", wrongSize, sizeof sound, 4096, FALSE},
        {"another signature", wrongSignature, sizeof sound, 4096, FALSE},
        {"another map's name", otherName, sizeof sound, 4096, FALSE},
        {"a name without its NUL", unterminated, sizeof sound, 4096, FALSE},
    };
    EXPECT_FALSE(IsServicePrinting(kName)) << "no mapping";
    for (const Case& c : cases) {
        // The map goes away at the end of each pass, so the next case creates the same name
        // afresh.
        klvtest::ScopedServiceMap map(kName, c.record, c.cbRecord, c.cbMapping);
        ASSERT_TRUE(map.Ok()) << c.label;
        EXPECT_EQ(IsServicePrinting(kName), c.bService) << c.label;
    }
}

TEST_F(StatusChannelTest, ComStatusVerdicts) {
    AddKey();
    CDetailTqStatus status(TQ_KIND_PRINTER, kStatusPrinter);
    ASSERT_TRUE(status.Initialize(kStatusPrinter, L"", kModel, kStatusPrinter));
    // Pairs of stored state and verdict. States that are not known, such as 6 and 0xFFFFFFFF, give
    // 0, the same verdict as state 2.
    const std::pair<DWORD, int> table[] = {{0, -1}, {1, 1}, {2, 0}, {3, -2}, {4, -3}, {5, -4}, {6, 0}, {0xFFFFFFFF, 0}};
    for (const auto& [value, verdict] : table) {
        SetComStatus(kStatusPrinter, L"", value);
        EXPECT_EQ(status.GetComStatusResult(), verdict) << value;
    }
}

TEST_F(StatusChannelTest, ModelCheckVerdicts) {
    struct Case {
        std::wstring printer;
        std::string deviceId;
        int verdict;
    };
    // 1 means the same model whatever the case of its letters, and -2 another model. An empty MDL
    // field, a missing one and no device ID at all share -1.
    const Case cases[] = {
        {L"Model Same", "MFG:Zorva;MDL:ksi-100;", 1},
        {L"Model Other", "MFG:Zorva;MDL:KSI-200;", -2},
        {L"Model Empty", "MFG:Zorva;MDL:;", -1},
        {L"Model None", "MFG:Zorva;CMD:ESCPL2;", -1},
        {L"Model Unknown", "", -1},  // no device ID at all
    };
    tqsim::PrinterSimulatorScript script;
    // The printer without a device ID is left out of the script, so the simulator does not know
    // it.
    for (const Case& c : cases)
        if (!c.deviceId.empty()) script.Printer(c.printer).DeviceId(c.deviceId).Channel(TQ_CHANNEL_LOCAL, 7);
    ASSERT_TRUE(sim.Apply(script));
    for (const Case& c : cases) {
        // Each case gets a new object because a device ID that passed stays cached in the old one.
        CDetailTqStatus status(TQ_KIND_PRINTER, c.printer.c_str());
        ASSERT_TRUE(status.Initialize(c.printer.c_str(), L"", kModel, c.printer.c_str()));
        EXPECT_EQ(status.CheckModelIDFromTQAPI(), c.verdict) << c.deviceId;
    }
    // Without a printer name the port's device ID is asked.
    script.Port(L"IP_10.0.0.9").DeviceId("MDL:KSI-100;");
    ASSERT_TRUE(sim.Apply(script));
    CDetailTqStatus byPort(TQ_KIND_PORT, L"IP_10.0.0.9");
    ASSERT_TRUE(byPort.Initialize(L"", L"IP_10.0.0.9", kModel, L"IP_10.0.0.9"));
    EXPECT_EQ(byPort.CheckModelIDFromTQAPI(), 1);
}

TEST_F(StatusChannelTest, AnotherModelIsAskedForAgainUntilTheRightPrinterAnswers) {
    ASSERT_TRUE(sim.Apply(Script("MFG:Zorva;MDL:KSI-200;")));
    CDetailTqStatus status(TQ_KIND_PRINTER, kStatusPrinter);
    ASSERT_TRUE(status.Initialize(kStatusPrinter, L"", kModel, kStatusPrinter));
    // A verdict of -2 must not be cached, or the right printer connected later would never be
    // accepted.
    EXPECT_EQ(status.CheckModelIDFromTQAPI(), -2);
    ASSERT_TRUE(sim.Apply(Script()));  // the right printer is connected
    EXPECT_EQ(status.CheckModelIDFromTQAPI(), 1);
    // A device ID that passed stays cached.
    ASSERT_TRUE(sim.Apply(Script("MFG:Zorva;MDL:KSI-200;")));
    // Empties the call log so that the last check counts only the calls of the next line.
    sim.ClearLog();
    EXPECT_EQ(status.CheckModelIDFromTQAPI(), 1);
    EXPECT_TRUE(sim.Calls("TQGetDeviceID").empty());
}

TEST_F(StatusChannelTest, AnotherModelIsReportedAndNeverRead) {
    ASSERT_TRUE(sim.Apply(Script("MFG:Zorva;MDL:KSI-200;")));
    AddKey();
    MessageSink sink;
    auto status = Start(sink, 1, 0);
    // Two reports show that the mismatch is reported on each poll, not just once.
    ASSERT_TRUE(sink.WaitFor(2, 4000, WM_RESULT_TQDEVICEID));
    status->EndStatusThread(TRUE);
    EXPECT_EQ(Params(sink.Messages(WM_RESULT_TQDEVICEID)), (std::vector<int>{-2, -2}));
    EXPECT_TRUE(sink.Messages(WM_RESULT_TQSTATUS).empty());
    // The model check comes before the channel is opened, so a wrong printer is asked for its
    // device ID and nothing more.
    EXPECT_TRUE(sim.Calls("TQOpenChannel").empty());
    EXPECT_TRUE(sim.Calls("TQGetStatus").empty());
}

TEST_F(StatusChannelTest, PollingWithoutAWindowReportsThroughTheCallback) {
    ASSERT_TRUE(sim.Apply(Script("MFG:Zorva;MDL:KSI-200;")));
    AddKey();
    CallbackOwner owner;
    CDetailTqStatus status(TQ_KIND_PRINTER, kStatusPrinter, kStatusPauses);
    ASSERT_TRUE(status.Initialize(kStatusPrinter, L"", kModel, kStatusPrinter));
    // With no window, reports go to the callback, which gets the owner's address back as its first
    // argument.
    ASSERT_EQ(status.StartStatusThread(nullptr, CallbackOwner::Record, &owner), 1);
    ASSERT_EQ(WaitForSingleObject(owner.done.Get(), 3000), WAIT_OBJECT_0);
    status.EndStatusThread(TRUE);
    ASSERT_FALSE(owner.calls.empty());
    EXPECT_EQ(owner.calls[0].first, static_cast<UINT>(WM_RESULT_TQDEVICEID));
    EXPECT_EQ(owner.calls[0].second, -2);
}

TEST_F(StatusChannelTest, NoStatusChannelIsReported) {
    // The printer offers only channel 0x7777, which is not accepted for status, so no channel can
    // be selected and -1 is reported.
    ASSERT_TRUE(sim.Apply(Script("MDL:KSI-100;", 0x7777, 0x0007)));
    AddKey();
    MessageSink sink;
    auto status = Start(sink);
    ASSERT_TRUE(sink.WaitFor(1, 3000, WM_RESULT_TQSTCHANNEL));
    status->EndStatusThread(TRUE);
    EXPECT_EQ(Param(sink.Messages(WM_RESULT_TQSTCHANNEL)[0]), -1);
}

TEST_F(StatusChannelTest, ChannelThatWillNotOpenIsRetriedEachPoll) {
    tqsim::PrinterSimulatorScript script = Script();
    // Selecting the channel still works; only opening it fails.
    script.Rule("TQOpenChannel", "result -3");
    ASSERT_TRUE(sim.Apply(script));
    AddKey();
    MessageSink sink;
    auto status = Start(sink, 1, 0);
    ASSERT_TRUE(sink.WaitFor(2, 4000, WM_RESULT_TQSTCHANNEL));
    status->EndStatusThread(TRUE);
    // Selected but not opened: the verdict of the model check (1) is reported.
    EXPECT_EQ(Params(sink.Messages(WM_RESULT_TQSTCHANNEL)), (std::vector<int>{1, 1}));
    // At least two, because the thread may have begun another poll before it was ended.
    EXPECT_GE(sim.Calls("TQOpenChannel").size(), 2u);
    EXPECT_TRUE(sink.Messages(WM_RESULT_TQSTATUS).empty());
}

TEST_F(StatusChannelTest, MissingKeyIsAFailedReadAndNotCreated) {
    // AddKey is left out on purpose: with no place to store the reply, the poll reports 0.
    MessageSink sink;
    auto status = Start(sink);
    ASSERT_TRUE(sink.WaitFor(1, 3000, WM_RESULT_TQSTATUS));
    status->EndStatusThread(TRUE);
    EXPECT_EQ(Param(sink.Messages(WM_RESULT_TQSTATUS)[0]), 0);
    WCHAR path[MAX_PATH];
    EXPECT_EQ(GetTargetPrnKey(kStatusPrinter, 0, path, MAX_PATH), 1) << "the worker thread creates no key";
}

TEST_F(StatusChannelTest, FailedReadsMapToTheirResults) {
    AddKey();
    // Only -17 becomes -2 here; 0 stays 0, and the other failures become -1.
    const std::pair<const char*, int> cases[] = {
        {"result 0", 0}, {"result -17", -2}, {"result -30", -1}, {"access", -1}};
    for (const auto& [rule, expected] : cases) {
        // A new script for each case keeps the previous case's rule from staying in force.
        tqsim::PrinterSimulatorScript script = Script();
        script.Rule("TQGetStatus.query", rule);
        ASSERT_TRUE(sim.Apply(script));
        CDetailTqStatus status(TQ_KIND_PRINTER, kStatusPrinter);
        ASSERT_TRUE(status.Initialize(kStatusPrinter, L"", kModel, kStatusPrinter));
        ASSERT_EQ(status.OpenStatusChannel(), 1);
        EXPECT_EQ(status.GetPrinterStatus(), expected) << rule;
        status.CloseChannel();
    }
    tqsim::PrinterSimulatorScript script = Script();
    // Here the size query succeeds and the read that follows it fails, which gives -1 too.
    script.Rule("TQGetStatus.read", "result -5");
    ASSERT_TRUE(sim.Apply(script));
    CDetailTqStatus status(TQ_KIND_PRINTER, kStatusPrinter);
    ASSERT_TRUE(status.Initialize(kStatusPrinter, L"", kModel, kStatusPrinter));
    ASSERT_EQ(status.OpenStatusChannel(), 1);
    EXPECT_EQ(status.GetPrinterStatus(), -1);
    status.CloseChannel();
}

TEST_F(StatusChannelTest, OneShotReadsOnceIntoItsBuffer) {
    MessageSink sink;
    CTqStatChannel channel(TQ_KIND_PRINTER, kStatusPrinter, kStatusPauses);
    ASSERT_EQ(channel.StartStatusThread(sink.Window(), nullptr, nullptr), 1);
    ASSERT_TRUE(sink.WaitFor(1, 3000, WM_RESULT_TQSTATUS));
    // Three cycles of 100 ms, in which a polling thread would have reported again.
    sink.Pump(300);
    channel.EndStatusThread(TRUE);
    // Counts messages of every kind, so an extra report of another type would fail as well.
    ASSERT_EQ(sink.Messages().size(), 1u);
    EXPECT_EQ(Param(sink.Messages(WM_RESULT_TQSTATUS)[0]), 1);
    // No monitoring key was added: the one-shot reader keeps the reply in its own buffer and does
    // not need the registry.
    EXPECT_EQ(channel.GetResult(), std::vector<BYTE>(kReply.begin(), kReply.end()));
    EXPECT_EQ(channel.GetSelectedChannelId(), TQ_CHANNEL_LOCAL);
    channel.CloseChannel();
}

TEST_F(StatusChannelTest, OneShotReportsAMissingChannelThroughItsCallback) {
    ASSERT_TRUE(sim.Apply(Script("MDL:KSI-100;", 0x7777, 0x0007)));
    CallbackOwner owner;
    CTqStatChannel channel(TQ_KIND_PRINTER, kStatusPrinter, kStatusPauses);
    ASSERT_EQ(channel.StartStatusThread(nullptr, CallbackOwner::Record, &owner), 1);
    ASSERT_EQ(WaitForSingleObject(owner.done.Get(), 3000), WAIT_OBJECT_0);
    channel.EndStatusThread(TRUE);
    // Exactly one call: after the missing channel is reported, no status report follows.
    ASSERT_EQ(owner.calls.size(), 1u);
    EXPECT_EQ(owner.calls[0].first, static_cast<UINT>(WM_RESULT_TQSTCHANNEL));
    EXPECT_EQ(owner.calls[0].second, -1);
}

TEST_F(StatusChannelTest, OneShotPassesAFailedReadThrough) {
    // -17 (the printer is busy) must reach the owner as it is: the owners tell it apart.
    const std::pair<const char*, int> cases[] = {{"result -17", TQ_ERR_STATUS_READ}, {"result 0", 0}};
    for (const auto& [rule, expected] : cases) {
        SCOPED_TRACE(rule);
        tqsim::PrinterSimulatorScript script = Script();
        script.Rule("TQGetStatus.query", rule);
        ASSERT_TRUE(sim.Apply(script));
        MessageSink sink;
        CTqStatChannel channel(TQ_KIND_PRINTER, kStatusPrinter);
        ASSERT_EQ(channel.StartStatusThread(sink.Window(), nullptr, nullptr), 1);
        ASSERT_TRUE(sink.WaitFor(1, 3000, WM_RESULT_TQSTATUS));
        channel.EndStatusThread(TRUE);
        EXPECT_EQ(Params(sink.Messages(WM_RESULT_TQSTATUS)), std::vector<int>{expected});
        EXPECT_TRUE(channel.GetResult().empty()) << "no reply is kept";
        channel.CloseChannel();
    }
}
