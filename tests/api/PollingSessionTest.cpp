// The polling session through the exports of the built library, against the printer
// simulator: the session reference, the channel choice, the polling period, each poll's
// outputs and stored reply, the made-up statuses of failed reads, and the model check.
#include <windows.h>
#include <shlobj.h>
#include <winspool.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>

#include "CTraceLog.h"
#include "KlvCoreFixture.h"
#include "MonitorTargetKey.h"
#include "ProcessResources.h"
#include "ProgressTestSupport.h"

namespace apitest {
namespace {

using tqsim::PrinterSimulatorScript;

// What one PrGetStatus call returned and wrote. The fields start at -1 and -100, so that a test
// can tell an output the export left alone from one it set to 0.
struct Poll {
    int result = -100;
    BOOL popup = -1, sound = -1;
    int printing = -1, real = -1, simple = -1;
};

class PollingSession : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(printer.Ok());
        ASSERT_NE(core.Module(), nullptr);
        ASSERT_TRUE(Apply(Standard()));
    }
    // Runs even when a test stopped at a failed ASSERT, so the printer does not stay offline after
    // a test that switched it.
    void TearDown() override { SetOffline(false); }

    PrinterSimulatorScript Standard(const tqsim::ByteString& reply = TextReply("ST:04;IQ:50463C28;")) const {
        PrinterSimulatorScript script;
        script.Printer(printer.Name()).DeviceId(kDeviceId).Channel(kChannelLocal, 7).Status(reply);
        return script;
    }
    bool Apply(const PrinterSimulatorScript& script) { return sim.Apply(script); }

    // Starts a session without a job record. No channel is chosen yet: that takes a PrGetChannel
    // call, and the tests of failed reads depend on the gap between the two. Each start takes a
    // session reference that a PrMonitoringEnd has to give back.
    int Start() {
        return core.PrMonitoringStart(nullptr, printer.Name().c_str(), printer.Driver().c_str(), printer.Port().c_str(),
                                      L"KSI-100", L"", L"", nullptr);
    }
    // The value given as simpleBefore is in the output before the call, which shows whether the
    // export overwrites it or keeps it.
    Poll GetStatus(int enableErr = 0, int simpleBefore = -1) {
        Poll p;
        p.simple = simpleBefore;
        p.result = core.PrGetStatus(enableErr, &p.popup, &p.sound, &p.printing, &p.real, &p.simple);
        return p;
    }
    size_t Count(const char* entry) const { return sim.Calls(entry).size(); }
    void SetOffline(bool offline) { klvprinters::SetWorkOffline(printer.Name(), offline); }
    // Needs the monitoring key, so a session must have been started before. It switches on both
    // the general value and the notice's own one, whose name is the number in at least three
    // digits: 11 would become "011". A failed ASSERT here leaves only this helper, not the test
    // that called it.
    void EnableNotify(int notifyNo) const {
        std::wstring key = printer.MonitoringKey();
        ASSERT_NE(key, L"");
        DWORD one = 1;
        wchar_t item[8];
        _snwprintf(item, 8, L"%03d", notifyNo);
        RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"SoundNotifyEnable", REG_DWORD, &one, sizeof one);
        RegSetKeyValueW(HKEY_CURRENT_USER, (key + L"\\Notify").c_str(), item, REG_DWORD, &one, sizeof one);
    }

    // The order of these members matters: the printer installs the sample package before the
    // library is loaded from it, and at the end the library is freed first, while the printer and
    // the simulator still exist.
    tqsim::ScopedPrinterSimulator sim;
    SessionPrinter printer{L"KLV Api Session"};
    KlvCore core;
};

TEST_F(PollingSession, OneInitialiseForASessionAndReleaseAfterTheLastEnd) {
    ASSERT_EQ(Start(), 0);
    DWORD channel = 0;
    ASSERT_EQ(core.PrGetChannel(&channel), 0);
    EXPECT_EQ(channel, kChannelLocal);
    EXPECT_EQ(GetStatus().result, 1);
    EXPECT_EQ(core.PrCheckModelID(), 1);
    EXPECT_EQ(Count("TQInitialize"), 1u);
    EXPECT_EQ(Count("TQRelease"), 0u);

    // A second start keeps the record and takes one more reference.
    EXPECT_EQ(Start(), 0);
    // Two starts were made, so this end lowers the references from 2 to 1: the channel is closed
    // and the record dropped, but the communication library stays initialised. Only the next end
    // brings TQRelease.
    EXPECT_EQ(core.PrMonitoringEnd(), 0);
    EXPECT_EQ(Count("TQRelease"), 0u);
    EXPECT_EQ(Count("TQCloseChannel"), 1u);
    EXPECT_EQ(core.PrGetChannel(&channel), 1);  // the record is gone
    EXPECT_EQ(core.PrMonitoringEnd(), 0);
    EXPECT_EQ(Count("TQRelease"), 1u);
    EXPECT_EQ(Count("TQInitialize"), 1u);
    // Without a session the end only finds nothing to lower.
    EXPECT_EQ(core.PrMonitoringEnd(), 0);
    // The end without a session initialised the communication library and released it again, which
    // takes both counts from 1 to 2.
    EXPECT_EQ(Count("TQInitialize"), 2u);
    EXPECT_EQ(Count("TQRelease"), 2u);
}

TEST_F(PollingSession, ExportsRefuseWithoutASession) {
    // The odd start value proves that the export clears the channel on refusal, since 0 must come
    // back and not 77.
    DWORD channel = 77;
    int network = 5;
    EXPECT_EQ(core.PrGetChannel(&channel), 1);
    EXPECT_EQ(channel, 0u);
    EXPECT_EQ(core.PrGetTimerValue(0, &network), -1);
    Poll p = GetStatus();
    // Result 1 is also what a good poll gives, so the result alone does not show that a status was
    // read. The untouched outputs do.
    EXPECT_EQ(p.result, 1);
    EXPECT_EQ(p.real, -1);  // outputs untouched
    EXPECT_EQ(p.popup, -1);
    EXPECT_EQ(core.PrCheckModelID(), 0);
    // A failed refill still takes the session reference but makes no record.
    EXPECT_EQ(core.PrMonitoringStart(nullptr, printer.Name().c_str(), printer.Driver().c_str(), L"", L"KSI-100", L"",
                                     L"", nullptr),
              1);
    EXPECT_EQ(core.PrGetChannel(&channel), 1);
}

// The script's order must not decide. In the first case kChannelLocal3 is listed first and
// kChannelLocal2 is still taken; in the second the network channel wins over a local one. The
// modes 7, 4 and 0x8007 are accepted while 3 and 0x8003 are passed over, which fits a test of the
// bit with value 4. With no channel left, the result is 1 and the channel 0.
TEST_F(PollingSession, StatusChannelIsTakenInTableOrder) {
    const struct {
        std::vector<std::pair<DWORD, WORD>> channels;
        int result;
        DWORD chosen;
    } cases[] = {
        {{{kChannelLocal3, 7}, {kChannelLocal2, 7}}, 0, kChannelLocal2},
        {{{kChannelLocal, 7}, {kChannelNetwork, 0x8007}}, 0, kChannelNetwork},
        {{{kChannelNetwork, 0x8003}, {kChannelLocal3, 4}}, 0, kChannelLocal3},
        {{{kChannelLocal, 3}}, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        PrinterSimulatorScript script;
        auto& p = script.Printer(printer.Name()).DeviceId(kDeviceId).Status(TextReply("ST:04;"));
        for (auto [id, mode] : c.channels) p.Channel(id, mode);
        ASSERT_TRUE(Apply(script));
        // Each case has its own session, because the channel chosen belongs to the session's
        // record and goes with it at the end.
        ASSERT_EQ(Start(), 0);
        DWORD channel = 99;
        EXPECT_EQ(core.PrGetChannel(&channel), c.result);
        EXPECT_EQ(channel, c.chosen);
        EXPECT_EQ(core.PrMonitoringEnd(), 0);
    }
}

// The simulator returns the list's size as the call's result here. The exports must take that as a
// failure and not as a list: no channel is reported, none is opened, and even a timer query that
// names a channel gives -1.
TEST_F(PollingSession, ChannelListSizeGivenAsTheResultIsNoChannel) {
    PrinterSimulatorScript script;
    script.Printer(printer.Name())
        .DeviceId(kDeviceId)
        .Channel(kChannelLocal, 7)
        .Status(TextReply("ST:04;"))
        .SizeAsResult("TQGetAvailableChannel");
    ASSERT_TRUE(Apply(script));
    ASSERT_EQ(Start(), 0);
    DWORD channel = 99;
    EXPECT_EQ(core.PrGetChannel(&channel), 1);
    EXPECT_EQ(channel, 0u);
    int network = -1;
    EXPECT_EQ(core.PrGetTimerValue(kChannelLocal, &network), -1);
    EXPECT_EQ(GetStatus().result, 1);
    EXPECT_EQ(core.PrMonitoringEnd(), 0);
    EXPECT_EQ(Count("TQOpenChannel"), 0u);
}

TEST_F(PollingSession, GoodReplyIsDeliveredAndStored) {
    const tqsim::ByteString reply = TextReply("ST:04;IQ:50463C28;");
    ASSERT_TRUE(Apply(Standard(reply)));
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(core.PrGetChannel(nullptr), 0);
    Poll p = GetStatus();
    EXPECT_EQ(p.result, 1);
    EXPECT_EQ(p.real, 1);
    EXPECT_EQ(p.simple, 1);
    EXPECT_EQ(p.printing, 1);
    std::wstring key = printer.MonitoringKey();
    ASSERT_NE(key, L"");
    // The stored value is the whole reply byte for byte, with its "@BDC ST" line and the closing
    // form feed, not just the fields.
    EXPECT_EQ(ReadBinary(key, L"Status"), std::vector<BYTE>(reply.begin(), reply.end()));
    EXPECT_EQ(ReadDword(key, L"Channel"), kChannelLocal);
    EXPECT_EQ(ReadDword(key, L"ComStatus"), 1u);

    // A printing reply (status code 3).
    ASSERT_TRUE(Apply(Standard(TextReply("ST:03;"))));
    p = GetStatus();
    EXPECT_EQ(p.result, 1);
    EXPECT_EQ(p.printing, 2);
    EXPECT_EQ(p.real, 11);
}

TEST_F(PollingSession, RepeatedPrintingWarningIsSilenced) {
    ASSERT_TRUE(Apply(Standard(TextReply("ST:04;WR:20;"))));
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(core.PrGetChannel(nullptr), 0);
    // Notice 501 is switched on first, because otherwise the second poll's missing popup and sound
    // would not prove that the repeat was silenced.
    EnableNotify(501);
    Poll first = GetStatus();
    EXPECT_EQ(first.result, 1);
    EXPECT_EQ(first.real, 32);
    EXPECT_EQ(first.simple, 13);
    EXPECT_EQ(first.printing, 1);
    EXPECT_TRUE(first.popup);
    EXPECT_TRUE(first.sound);
    // The reply is the same as before, so the status is reported again with real 32, and only the
    // popup and the sound are held back.
    Poll second = GetStatus();
    EXPECT_EQ(second.result, 1);
    EXPECT_EQ(second.real, 32);
    EXPECT_FALSE(second.popup);
    EXPECT_FALSE(second.sound);
}

TEST_F(PollingSession, SizeQueryResults) {
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(core.PrGetChannel(nullptr), 0);
    std::wstring key = printer.MonitoringKey();
    ASSERT_NE(key, L"");
    // Start or an earlier step may have left a ComStatus. With the value deleted, finding it
    // absent after each poll shows that the poll wrote none.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"ComStatus");

    PrinterSimulatorScript noData = Standard();
    // The rule reaches only the call that asks for the reply's size. A size of 0 means that there
    // is nothing to read: the export returns 0 and clears its outputs, except for the simple
    // status, which keeps the 42 put in.
    noData.Rule("TQGetStatus.query", "result 0");
    ASSERT_TRUE(Apply(noData));
    Poll p = GetStatus(0, 42);
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(p.real, 0);
    EXPECT_EQ(p.printing, 0);
    EXPECT_EQ(p.popup, FALSE);
    EXPECT_EQ(p.sound, FALSE);
    EXPECT_EQ(p.simple, 42);
    EXPECT_FALSE(ReadDword(key, L"ComStatus").has_value());

    PrinterSimulatorScript busy = Standard();
    // The result -17 of the size query is turned into -1, and this poll leaves no ComStatus
    // either.
    busy.Rule("TQGetStatus.query", "result -17");
    ASSERT_TRUE(Apply(busy));
    EXPECT_EQ(GetStatus().result, -1);
    EXPECT_FALSE(ReadDword(key, L"ComStatus").has_value());
}

// A poll stores only a reply that the monitoring key's readers take back whole: a reply of the
// bound's size is delivered, stored and read back; one byte more is refused at the poll as an
// unreadable reply (a made-up status), and the reply stored before stays.
TEST_F(PollingSession, ReplySizeIsBoundByWhatItsReadersTakeBack) {
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(core.PrGetChannel(nullptr), 0);
    const std::wstring key = printer.MonitoringKey();
    ASSERT_NE(key, L"");
    const tqsim::ByteString before = TextReply("ST:04;IQ:50463C28;");
    const struct {
        const char* name;
        size_t size;
        int real;
        int simple;
        DWORD comStatus;
        bool stored;
    } cases[] = {
        {"at the bound", kMaxRegistryValueBytes, 1, 1, 1, true},
        {"one byte over", kMaxRegistryValueBytes + 1, 0, 11, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A short reply is polled first in each case, so that the stored value is known. Without
        // it the second case would find the large reply of the first and could not show that a
        // refused reply leaves the old one in place.
        ASSERT_TRUE(Apply(Standard(before)));
        ASSERT_EQ(GetStatus().real, 1);
        tqsim::ByteString large = TextReply("ST:04;IQ:50463C28;");
        // The padding follows the form feed, so both replies carry the same status fields and
        // differ only by one byte in size. A different outcome can therefore come only from the
        // bound.
        large.resize(c.size, ' ');  // blanks after the reply's end mark
        ASSERT_TRUE(Apply(Standard(large)));
        Poll p = GetStatus();
        EXPECT_EQ(p.result, 1);
        EXPECT_EQ(p.real, c.real);
        EXPECT_EQ(p.simple, c.simple);
        EXPECT_EQ(ReadDword(key, L"ComStatus"), c.comStatus);
        const std::vector<BYTE> stored = ReadBinary(key, L"Status");
        const tqsim::ByteString& expected = c.stored ? large : before;
        EXPECT_EQ(stored.size(), expected.size());
        EXPECT_TRUE(std::equal(stored.begin(), stored.end(), expected.begin(), expected.end()));
        // The status window's reader takes back whatever a poll stored.
        EXPECT_TRUE(CRegistryKey(HKEY_CURRENT_USER, key.c_str()).GetBinary(L"Status").has_value());
    }
}

TEST_F(PollingSession, FailedReadsGiveMadeUpStatuses) {
    ASSERT_EQ(Start(), 0);
    std::wstring key = printer.MonitoringKey();
    ASSERT_NE(key, L"");
    auto setComStatus = [&](DWORD value) {
        RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"ComStatus", REG_DWORD, &value, sizeof value);
    };

    // Without a channel (before PrGetChannel) the made-up status has no reply kind, so its
    // notice is that of the default row (11); what differs is the ComStatus it leaves.
    const struct {
        const char* name;
        DWORD storedComStatus;
        bool offline;
        int enableErr;
        DWORD comStatusAfter;
    } noChannel[] = {
        {"16 the status service prints", 3, true, 1, 3},
        {"61 offline", 2, true, 1, 5},
        {"22", 2, false, 1, 2},
        {"21", 2, false, 0, 2},
    };
    for (const auto& c : noChannel) {
        SCOPED_TRACE(c.name);
        // Set again for each row, because a poll may leave another ComStatus, such as the 5 of the
        // offline row, and the next row's outcome depends on what it finds.
        setComStatus(c.storedComStatus);
        SetOffline(c.offline);
        Poll p = GetStatus(c.enableErr);
        EXPECT_EQ(p.result, 1);
        EXPECT_EQ(p.real, 0);
        EXPECT_EQ(p.printing, 0);
        EXPECT_EQ(p.simple, 11);
        EXPECT_TRUE(p.popup);  // ITEM011 of the profile
        EXPECT_EQ(ReadDword(key, L"ComStatus"), c.comStatusAfter);
    }

    // Over an open channel whose read fails (including a fault inside the library).
    ASSERT_EQ(core.PrGetChannel(nullptr), 0);
    // Every row starts from ComStatus 2. With enableErr set, an offline printer gives notice 12
    // and leaves 5, an online one gives 14 and leaves 4. Without enableErr the notice is 11 and
    // the value 0, and a fault inside the library ends just as a plain failed read does.
    const struct {
        const char* rule;
        bool offline;
        int enableErr;
        int simple;
        DWORD comStatusAfter;
    } withChannel[] = {
        {"result -1", true, 1, 12, 5},
        {"result -1", false, 1, 14, 4},
        {"result -1", false, 0, 11, 0},
        {"access", false, 0, 11, 0},
    };
    for (const auto& c : withChannel) {
        SCOPED_TRACE(c.rule);
        PrinterSimulatorScript failing = Standard();
        failing.Rule("TQGetStatus", c.rule);
        ASSERT_TRUE(Apply(failing));
        setComStatus(2);
        SetOffline(c.offline);
        Poll p = GetStatus(c.enableErr);
        EXPECT_EQ(p.result, 1);
        EXPECT_EQ(p.real, 0);
        EXPECT_EQ(p.simple, c.simple);
        EXPECT_EQ(ReadDword(key, L"ComStatus"), c.comStatusAfter);
    }
}

// Another process deletes or moves the printer's monitoring key between polls: a poll writes to
// the key that names the printer now, never to a key that names another printer, and makes none.
TEST_F(PollingSession, MonitoringKeyChangedBetweenPollsIsFoundAgain) {
    ASSERT_EQ(Start(), 0);
    ASSERT_EQ(core.PrGetChannel(nullptr), 0);
    ASSERT_EQ(GetStatus().result, 1);
    const std::wstring first = printer.MonitoringKey();
    ASSERT_NE(first, L"");

    // The session goes on without its key: the poll still gives its result, but it must not create
    // the key again.
    printer.DeleteMonitoringKey();
    EXPECT_EQ(GetStatus().result, 1);
    EXPECT_EQ(printer.MonitoringKey(), L"");

    // The old path now holds another printer's key; the printer's own is made under another index.
    const std::wstring moved = std::wstring(kZvlTargetPath) + L"\\P0000000000009999";
    const std::wstring name = printer.Name();
    // The size is in bytes and includes the end mark: 17 characters and the null make 18, times 2
    // is 36.
    RegSetKeyValueW(HKEY_CURRENT_USER, first.c_str(), L"Name", REG_SZ, L"KLV other printer", 36);
    RegSetKeyValueW(HKEY_CURRENT_USER, moved.c_str(), L"Name", REG_SZ, name.c_str(),
                    static_cast<DWORD>((name.size() + 1) * sizeof(wchar_t)));
    // This reply gives a status not polled before in this test (real 6), so a result kept from an
    // earlier poll would be noticed.
    ASSERT_TRUE(Apply(Standard(TextReply("ST:00;ER:04;"))));
    EXPECT_EQ(GetStatus().real, 6);
    EXPECT_EQ(printer.MonitoringKey(), moved);
    EXPECT_EQ(ReadDword(moved, L"ComStatus"), 1u);
    EXPECT_EQ(ReadDword(moved, L"Channel"), kChannelLocal);
    // The old path is where the session's earlier polls wrote. A session that held on to the path
    // would leave its values in the other printer's key.
    EXPECT_FALSE(ReadDword(first, L"ComStatus").has_value());
    EXPECT_TRUE(ReadBinary(first, L"Status").empty());
    // Deleted by hand, because SessionPrinter looks its key up by the printer's name and so finds
    // only the moved one.
    RegDeleteTreeW(HKEY_CURRENT_USER, first.c_str());
}

TEST(PollingSessionModel, ModelCheckAnswers) {
    // The device ID's model is compared with the KSI-100 given at the start. The same model in any
    // letter case gives 1 and another model 2. A device ID without a model gives 0, and so does
    // one whose model has no closing semicolon.
    const struct {
        const char* deviceId;
        int expected;
    } cases[] = {
        {"MFG:Zorva;MDL:ksi-100;", 1},
        {"MFG:Zorva;MDL:KSI-900;CLS:PRINTER;", 2},
        {"MFG:Zorva;MDL:KSI-100", 0},
        {"MFG:Zorva;XMDL:KSI-100;MDL:KSI-900;", 2},  // "MDL:" inside another key is not the model
        {"MFG:Zorva;XMDL:KSI-100;", 0},
    };
    tqsim::ScopedPrinterSimulator sim;
    SessionPrinter printer(L"KLV Api Model");
    ASSERT_TRUE(printer.Ok());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deviceId);
        PrinterSimulatorScript script;
        script.Printer(printer.Name()).DeviceId(c.deviceId).Channel(kChannelLocal, 7).Status(TextReply("ST:04;"));
        ASSERT_TRUE(sim.Apply(script));
        // The device ID is cached while the library stays loaded: a fresh load for each case.
        KlvCore core;
        ASSERT_EQ(core.PrMonitoringStart(nullptr, printer.Name().c_str(), printer.Driver().c_str(),
                                         printer.Port().c_str(), L"KSI-100", L"", L"", nullptr),
                  0);
        EXPECT_EQ(core.PrCheckModelID(), c.expected);
        EXPECT_EQ(core.PrMonitoringEnd(), 0);
    }
}

// A job record: header, one entry of type 10 with the job id as text, and a byte array.
std::vector<BYTE> JobRecord(const wchar_t* jobId, std::vector<BYTE> flags) {
    // The parts follow one another: a header of 6 DWORDs (24 bytes), one table entry of 4 DWORDs
    // (16 bytes), the flags, then the text. For job "12" with three flags the text starts at 24 +
    // 16 + 3 = 43, takes 4 bytes and makes a record of 47. The text has no null behind it, so its
    // length comes only from the entry.
    const DWORD header = 24, table = 16;
    const DWORD valueSize = static_cast<DWORD>(wcslen(jobId) * sizeof(wchar_t));
    const DWORD valueOffset = header + table + static_cast<DWORD>(flags.size());
    const DWORD total = valueOffset + valueSize;
    std::vector<BYTE> record(total);
    const DWORD head[6] = {total, header, table, 0, 1, static_cast<DWORD>(flags.size())};
    const DWORD entry[4] = {valueOffset, valueSize, 10, 0};
    memcpy(record.data(), head, sizeof head);
    memcpy(record.data() + header, entry, sizeof entry);
    memcpy(record.data() + header + table, flags.data(), flags.size());
    // The text's offset can be odd, as the 43 of a three-byte flag array is, so it is copied as
    // bytes and not written through a wchar_t pointer.
    memcpy(record.data() + valueOffset, jobId, valueSize);
    return record;
}

TEST_F(PollingSession, PrintToFileJobReturnsWithoutASession) {
    std::vector<BYTE> record = JobRecord(L"12", {1, 7, 0});
    // The time limit makes sure that the call comes back by itself and does not hold up the host
    // for long.
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(core.PrMonitoringStart(nullptr, printer.Name().c_str(), printer.Driver().c_str(), printer.Port().c_str(),
                                     L"KSI-100", L"", L"", record.data()),
              1);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(core.PrGetChannel(nullptr), 1);
    // Counted before the second start, which opens an ordinary session and would change the
    // number.
    EXPECT_EQ(Count("TQInitialize"), 0u);

    // Without the print-to-file mark the record starts an ordinary session.
    std::vector<BYTE> plain = JobRecord(L"12", {1, 2});
    EXPECT_EQ(core.PrMonitoringStart(nullptr, printer.Name().c_str(), printer.Driver().c_str(), printer.Port().c_str(),
                                     L"KSI-100", L"", L"", plain.data()),
              0);
    EXPECT_EQ(core.PrMonitoringEnd(), 0);
}

TEST(PrintToFileWait, TheRecordsJobIdReachesTheProgressWorker) {
    SessionPrinter printer(L"KLV Api Print To File");
    ASSERT_TRUE(printer.Ok());
    const std::wstring logPath = CTraceLog::GetLogPath().operator LPCWSTR();
    SHCreateDirectoryExW(nullptr, logPath.substr(0, logPath.find_last_of(L'\\')).c_str(), nullptr);
    // A trace left by an earlier run could hold the same lines, so the search below must begin
    // with no file.
    DeleteFileW(logPath.c_str());
    {
        // The switch is read once while the library loads.
        klvtest::ScopedRegValue logSwitch(HKEY_CURRENT_USER, L"Software\\Zorva\\KLV3", L"log");
        // Set before the library is loaded on the next line; later it would have no effect on this
        // load.
        logSwitch.SetDword(1);
        KlvCore traced;
        std::vector<BYTE> record = JobRecord(L"12", {1, 7, 0});
        EXPECT_EQ(traced.PrMonitoringStart(nullptr, printer.Name().c_str(), printer.Driver().c_str(),
                                           printer.Port().c_str(), L"KSI-100", L"", L"", record.data()),
                  1);
    }
    // Read after the block has freed the library, so the worker's lines have to be in the file by
    // then.
    const std::wstring trace = TakeTraceText(logPath);
    EXPECT_NE(trace.find(L"print to file : job 12\n"), std::wstring::npos);
    // The worker loaded the progress library and asked the spooler about the record's job.
    EXPECT_NE(trace.find(L"job 12 has left the spooler\n"), std::wstring::npos);
    EXPECT_EQ(trace.find(L"error ZVMA_Load"), std::wstring::npos);
}

TEST_F(PollingSession, ManySessionsLeaveNothingBehind) {
    // All sessions run in one loaded library, so anything a session leaves behind adds up instead
    // of going away with an unload.
    klvtest::ExpectFlat(
        [&] {
            ASSERT_EQ(Start(), 0);
            ASSERT_EQ(core.PrGetChannel(nullptr), 0);
            EXPECT_EQ(GetStatus().result, 1);
            EXPECT_EQ(core.PrMonitoringEnd(), 0);
        },
        30, 512 * 1024);
}

TEST(SessionResources, LoadingAndFreeingTheLibraryLeavesNothingBehind) {
    tqsim::ScopedPrinterSimulator sim;
    SessionPrinter printer(L"KLV Api Cycles");
    ASSERT_TRUE(printer.Ok());
    PrinterSimulatorScript script;
    script.Printer(printer.Name()).DeviceId(kDeviceId).Channel(kChannelLocal, 7).Status(TextReply("ST:04;"));
    ASSERT_TRUE(sim.Apply(script));
    klvtest::ExpectFlat(
        [&] {
            // Loaded and freed inside the measured step, unlike the test above, so that what a
            // load or an unload leaves behind counts as well. The printer and the simulator are
            // set up only once, outside it.
            KlvCore core;
            ASSERT_NE(core.Module(), nullptr);
            ASSERT_EQ(core.PrMonitoringStart(nullptr, printer.Name().c_str(), printer.Driver().c_str(),
                                             printer.Port().c_str(), L"KSI-100", L"", L"", nullptr),
                      0);
            ASSERT_EQ(core.PrGetChannel(nullptr), 0);
            BOOL popup = FALSE, sound = FALSE;
            int printing = 0, real = 0, simple = 0;
            EXPECT_EQ(core.PrGetStatus(0, &popup, &sound, &printing, &real, &simple), 1);
            EXPECT_EQ(core.PrMonitoringEnd(), 0);
        },
        20, 512 * 1024);
}

// One row of the polling period test. The two definitions follow DriverDefinitions: nullopt keeps
// the sample's line and an empty string removes it. The field expected is the value returned by
// PrGetTimerValue, expectedNetwork what it writes through its pointer.
struct TimerCase {
    const char* name;
    std::optional<std::string> local, network;
    bool selectNetworkNow;  // ask for channel 4 before the session opened a channel
    int expected, expectedNetwork;
};

class PollingPeriod : public ::testing::TestWithParam<TimerCase> {};

TEST_P(PollingPeriod, FromDriverDefinitionsOrResourceString) {
    const TimerCase& c = GetParam();
    tqsim::ScopedPrinterSimulator sim;
    // The braces fill DriverDefinitions by position, so localTimer and networkTimer have to remain
    // its first two members, in this order.
    SessionPrinter printer(L"KLV Api Period", DriverDefinitions{c.local, c.network});
    ASSERT_TRUE(printer.Ok());
    PrinterSimulatorScript script;
    script.Printer(printer.Name())
        .DeviceId(kDeviceId)
        .Channel(kChannelLocal, 7)
        .Channel(kChannelNetwork, 0x8007)
        .Status(TextReply("ST:04;"));
    ASSERT_TRUE(sim.Apply(script));
    KlvCore core;
    ASSERT_EQ(core.PrMonitoringStart(nullptr, printer.Name().c_str(), printer.Driver().c_str(), printer.Port().c_str(),
                                     L"KSI-100", L"", L"", nullptr),
              0);
    int network = -1;
    EXPECT_EQ(core.PrGetTimerValue(c.selectNetworkNow ? kChannelNetwork : 0, &network), c.expected);
    // For a local row that expects -1 the network output is not checked, so the row "zero" makes
    // no statement about it.
    if (c.expected != -1 || c.selectNetworkNow) {
        EXPECT_EQ(network, c.expectedNetwork);
    }
    core.PrMonitoringEnd();
}

// Of "5,10" the first number counts, and a period of 0 is refused with -1. With the local
// definition removed the resource string gives 10; the network channel gets three times that, 30.
// The row "network_value" gives 30 as well, but from its own definition. The names become part of
// the test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Periods, PollingPeriod,
                         ::testing::Values(TimerCase{"two_numbers", "5,10", std::nullopt, false, 5, 0},
                                           TimerCase{"zero", "0", std::nullopt, false, -1, 0},
                                           TimerCase{"resource_string", "", std::nullopt, false, 10, 0},
                                           TimerCase{"network_value", std::nullopt, "30", true, 30, 1},
                                           TimerCase{"network_resource_tripled", std::nullopt, "", true, 30, 1}),
                         [](const ::testing::TestParamInfo<TimerCase>& info) { return info.param.name; });

}  // namespace
}  // namespace apitest
