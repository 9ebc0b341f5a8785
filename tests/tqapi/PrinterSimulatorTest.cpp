// The printer simulator as the system's code sees it: the two-call queries, channels from
// handle 1, status sequences, command replies (plain and inside SNMP), blocking receives and
// their cancel, scripted results and delays, script re-reading, the call log, several threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "CModuleOwner.h"
#include "CWorkerThread.h"
#include "PrinterSimulatorScript.h"
#include "ProcessResources.h"
#include "TestSupport.h"

using namespace tqsim;

namespace {

using PfnVoid = int(WINAPI*)();
using PfnQuery = int(WINAPI*)(int, const char*, void*, int*);
using PfnOpen = int(WINAPI*)(int, const char*, unsigned long);
using PfnHandle = int(WINAPI*)(int);
using PfnStatus = int(WINAPI*)(int, void*, int*);
using PfnSend = int(WINAPI*)(int, const void*, int);
using PfnReceive = int(WINAPI*)(int, void*, int*, int);

// One loaded copy of the simulator with its entry points.
struct Library {
    // Member order matters here: owner is declared before module, so it has loaded the DLL by the
    // time module takes its handle from it.
    explicit Library(const wchar_t* file)
        : owner((klvtest::TestbedDir() + L"\\tqapi\\" + file).c_str()), module(owner.Get()) {}
    template <typename T>
    T Get(const char* name) const {
        // The entry point is looked up anew on each call, and the wrappers below call the result
        // directly. The DLL must therefore be loaded and export the name.
        return owner.Proc<T>(name);
    }
    int Initialize() const { return Get<PfnVoid>("TQInitialize")(); }
    int Release() const { return Get<PfnVoid>("TQRelease")(); }
    // Follows the two-call convention: with a null or too short buffer the result is -4 and size
    // receives the length needed; with enough room the buffer is filled and the result is 0. The
    // tests pass kind 1 for a printer name and 0 for a port.
    int DeviceId(int kind, const char* name, void* buf, int* size) const {
        return Get<PfnQuery>("TQGetDeviceID")(kind, name, buf, size);
    }
    // Same convention as DeviceId, but a successful read returns the number of channels.
    int Channels(int kind, const char* name, void* buf, int* size) const {
        return Get<PfnQuery>("TQGetAvailableChannel")(kind, name, buf, size);
    }
    int Open(int kind, const char* name, unsigned long id) const {
        return Get<PfnOpen>("TQOpenChannel")(kind, name, id);
    }
    int Close(int h) const { return Get<PfnHandle>("TQCloseChannel")(h); }
    int Cancel(int h) const { return Get<PfnHandle>("TQReceiveCancel")(h); }
    int Status(int h, void* buf, int* size) const { return Get<PfnStatus>("TQGetStatus")(h, buf, size); }
    // The result is the number of bytes sent, for instance 5 for the five-byte command in the log
    // test.
    int Send(int h, const ByteString& b) const {
        return Get<PfnSend>("TQSend")(h, b.data(), static_cast<int>(b.size()));
    }
    // wait is in milliseconds. A result of -10 means that no reply came in that time or that the
    // wait was cancelled.
    int Receive(int h, void* buf, int* size, int wait) const {
        return Get<PfnReceive>("TQReceive")(h, buf, size, wait);
    }

    // Size query then read, as every caller does.
    ByteString ReadStatus(int h) const {
        // The query has to answer -4, the code for a missing buffer. Another answer, or a read
        // that returns no bytes, gives an empty result, so a caller cannot tell an error from an
        // empty reply. A good read returns its byte count, and the result is cut to that.
        int size = 0;
        if (Status(h, nullptr, &size) != -4) return {};
        ByteString buf(static_cast<size_t>(size));
        int n = Status(h, buf.data(), &size);
        return n > 0 ? ByteString(buf.begin(), buf.begin() + n) : ByteString{};
    }

    // Unloads the DLL when the Library goes out of scope; the call log then shows an unload entry.
    CModuleOwner owner;
    HMODULE module;
};

// Gives each test a simulator that runs a script with one printer, Sim Printer. A test that needs
// other behaviour applies a script of its own through sim, even while the library is loaded.
class PrinterSimulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The status replies are given out in the order listed, and the last one repeats. A Reply
        // answers commands that begin with its first argument: ii gets the II:01 text, and the
        // empty prefix takes other commands.
        script.Printer(L"Sim Printer")
            .DeviceId("MFG:Zorva;CMD:D4,ESCPL2;MDL:PX-100;CLS:PRINTER;")
            .Channel(0x10000005, 0x0007)
            .Channel(4, 0x8007)
            .Status(TextBytes("@BDC ST2\r\nfirst"))
            .Status(TextBytes("@BDC ST2\r\nsecond"))
            .Reply(TextBytes("ii"), TextBytes("@BDC PS\r\nII:01;"))
            .Reply({}, TextBytes("ok"));
        ASSERT_TRUE(sim.Apply(script));
    }

    ScopedPrinterSimulator sim;
    PrinterSimulatorScript script;
};

TEST_F(PrinterSimulatorTest, TwoCallQueriesFollowTheSizeConvention) {
    Library lib(L"TQAPI.DLL");
    ASSERT_TRUE(lib.module);
    ASSERT_EQ(0, lib.Initialize());

    const std::string id = "MFG:Zorva;CMD:D4,ESCPL2;MDL:PX-100;CLS:PRINTER;";
    int size = 0;
    EXPECT_EQ(-4, lib.DeviceId(1, "Sim Printer", nullptr, &size));
    EXPECT_EQ(static_cast<int>(id.size()), size);
    // The announced size, 47, counts the text without a terminating null. The extra zeroed byte
    // ends the text for the comparison as a C string below.
    std::vector<char> buf(size + 1, 0);
    // The assignment yields size itself, so the call gets a size of 5 and can write the needed
    // length back to the same variable. The next line therefore sets size again.
    EXPECT_EQ(-4, lib.DeviceId(1, "Sim Printer", buf.data(), &(size = 5))) << "a short buffer asks for more";
    size = static_cast<int>(id.size());
    EXPECT_EQ(0, lib.DeviceId(1, "sim printer", buf.data(), &size)) << "names ignore case";
    EXPECT_EQ(id, std::string(buf.data()));
    EXPECT_EQ(-1, lib.DeviceId(1, "Other Printer", nullptr, &size));
    EXPECT_EQ(-1, lib.DeviceId(0, "Sim Printer", nullptr, &size)) << "a port is another kind of name";

    EXPECT_EQ(-4, lib.Channels(1, "Sim Printer", nullptr, &size));
    // Each channel takes eight bytes, and the script offers two.
    ASSERT_EQ(16, size);
    uint8_t list[16] = {};
    EXPECT_EQ(2, lib.Channels(1, "Sim Printer", list, &size));
    // Each entry is two 32-bit little-endian numbers, the channel's identifier and the second
    // argument of Channel. 0x10000005 with 0x0007 becomes 05 00 00 10 07 00 00 00, and 4 with
    // 0x8007 becomes 04 00 00 00 07 80 00 00.
    const uint8_t expected[16] = {0x05, 0, 0, 0x10, 0x07, 0, 0, 0, 0x04, 0, 0, 0, 0x07, 0x80, 0, 0};
    EXPECT_EQ(0, memcmp(expected, list, 16));
    EXPECT_EQ(0, lib.Release());
}

TEST_F(PrinterSimulatorTest, ChannelsStartAtOneAndStatusRepliesFollowTheScript) {
    Library lib(L"TQAPI.DLL");
    ASSERT_EQ(0, lib.Initialize());
    // A refused open uses up no handle: the next two opens still get 1 and 2.
    EXPECT_EQ(-1, lib.Open(1, "Sim Printer", 0x10010003)) << "a channel the printer does not offer";
    int h = lib.Open(1, "Sim Printer", 0x10000005);
    EXPECT_EQ(1, h);
    EXPECT_EQ(2, lib.Open(1, "Sim Printer", 4));
    // Each ReadStatus makes two calls, yet the sequence moves on by one reply. The size query must
    // not consume a reply, or the read would return the second text here.
    EXPECT_EQ(TextBytes("@BDC ST2\r\nfirst"), lib.ReadStatus(h));
    EXPECT_EQ(TextBytes("@BDC ST2\r\nsecond"), lib.ReadStatus(h));
    EXPECT_EQ(TextBytes("@BDC ST2\r\nsecond"), lib.ReadStatus(h)) << "the last reply repeats";
    EXPECT_EQ(0, lib.Close(h));
    // -6 is the answer for a handle that is already closed, from Close and from Status alike.
    EXPECT_EQ(-6, lib.Close(h));
    int size = 0;
    EXPECT_EQ(-6, lib.Status(h, nullptr, &size));
    EXPECT_EQ(0, lib.Release());
    // The code is -2 and not the -1 of an unknown channel, although the printer and channel 4 are
    // still in the script.
    EXPECT_EQ(-2, lib.Open(1, "Sim Printer", 4)) << "nothing answers after the last release";
}

// A script changed between a caller's size query and its read does not cut the read short: the
// read delivers the reply that the query announced, and the next query the new one.
TEST_F(PrinterSimulatorTest, AReadDeliversTheReplyItsSizeQueryAnnounced) {
    Library lib(L"TQAPI.DLL");
    ASSERT_EQ(0, lib.Initialize());
    const int h = lib.Open(1, "Sim Printer", 0x10000005);
    int size = 0;
    ASSERT_EQ(-4, lib.Status(h, nullptr, &size));
    const ByteString first = TextBytes("@BDC ST2\r\nfirst");
    ASSERT_EQ(static_cast<int>(first.size()), size);
    PrinterSimulatorScript longer;
    // The announced reply has 15 bytes and this one 24, so a read that took the new reply would
    // not fit the buffer sized from the query.
    longer.Printer(L"Sim Printer").Channel(0x10000005, 0x0007).Status(TextBytes("@BDC ST2\r\na longer reply"));
    ASSERT_TRUE(sim.Apply(longer));
    ByteString buf(static_cast<size_t>(size));
    EXPECT_EQ(size, lib.Status(h, buf.data(), &size));
    EXPECT_EQ(first, buf);
    EXPECT_EQ(TextBytes("@BDC ST2\r\na longer reply"), lib.ReadStatus(h));
    EXPECT_EQ(0, lib.Release());
}

// A size query announces the reply that the script gives at that moment, even when an earlier
// announcement was never delivered: the read after it failed, or no read followed it.
TEST_F(PrinterSimulatorTest, EverySizeQueryAnnouncesTheReplyTheScriptGivesNow) {
    struct Case {
        const char* name;
        bool failedRead;  // the first announcement is followed by a read that the script fails
    };
    for (const Case& c : {Case{"failed read", true}, Case{"no read", false}}) {
        SCOPED_TRACE(c.name);
        PrinterSimulatorScript first;
        SimulatedPrinter& printer = first.Printer(L"Sim Printer").Channel(0x10000005, 0x0007);
        printer.Status(TextBytes("@BDC ST2\r\nfirst"));
        // The .read suffix limits the rule to calls with a buffer, so the size query before it
        // still answers -4.
        if (c.failedRead) printer.Rule("TQGetStatus.read", "result -17");
        ASSERT_TRUE(sim.Apply(first));
        // The library lives inside the loop body, so the second case starts with a new load,
        // without the handle or the pending announcement of the first.
        Library lib(L"TQAPI.DLL");
        ASSERT_EQ(0, lib.Initialize());
        const int h = lib.Open(1, "Sim Printer", 0x10000005);
        int size = 0;
        ASSERT_EQ(-4, lib.Status(h, nullptr, &size));
        ASSERT_EQ(static_cast<int>(TextBytes("@BDC ST2\r\nfirst").size()), size);
        ByteString buf(static_cast<size_t>(size));
        if (c.failedRead) ASSERT_EQ(-17, lib.Status(h, buf.data(), &size));

        PrinterSimulatorScript now;
        now.Printer(L"Sim Printer").Channel(0x10000005, 0x0007).Status(TextBytes("@BDC ST2\r\nthe reply of now"));
        ASSERT_TRUE(sim.Apply(now));
        // ReadStatus makes a size query of its own, and that query has to replace the 15-byte
        // announcement still pending on this handle.
        EXPECT_EQ(TextBytes("@BDC ST2\r\nthe reply of now"), lib.ReadStatus(h));
        EXPECT_EQ(0, lib.Release());
    }
}

TEST_F(PrinterSimulatorTest, EachCopyNamesItselfInTheCallLog) {
    for (const wchar_t* file : {L"TQAPI.DLL", L"TQAPI2.DLL", L"TQAPI3.DLL", L"TQAPI4.DLL"}) {
        // The log is cleared before the library loads, because the load itself is the first entry
        // expected.
        sim.ClearLog();
        {
            // The inner block unloads the copy before the log is read; without it the fourth
            // entry, unload, would be missing.
            Library lib(file);
            ASSERT_TRUE(lib.module);
            lib.Initialize();
            lib.Release();
        }
        std::vector<SimCall> calls = sim.Calls();
        ASSERT_EQ(4u, calls.size());
        // Copies each wide character into a char, which loses nothing because the file names are
        // plain ASCII.
        std::string name(file, file + wcslen(file));
        EXPECT_EQ("load", calls[0].entry);
        EXPECT_EQ("TQInitialize", calls[1].entry);
        EXPECT_EQ("TQRelease", calls[2].entry);
        EXPECT_EQ("unload", calls[3].entry);
        EXPECT_EQ("free", calls[3].Field("reason"));
        for (const SimCall& c : calls) EXPECT_EQ(name, c.Field("module"));
    }
}

TEST_F(PrinterSimulatorTest, LogRecordsArgumentsResultsAndSentBytes) {
    Library lib(L"TQAPI.DLL");
    lib.Initialize();
    int h = lib.Open(1, "Sim Printer", 0x10000005);
    EXPECT_EQ(5, lib.Send(h, {0x72, 0x73, 0x01, 0x00, 0x01}));
    lib.Close(h);
    auto open = sim.Calls("TQOpenChannel");
    ASSERT_EQ(1u, open.size());
    EXPECT_EQ("Sim Printer", open[0].Field("name"));
    EXPECT_EQ(1, open[0].Number("kind"));
    EXPECT_EQ("0x10000005", open[0].Field("channel"));
    EXPECT_EQ(1, open[0].Number("result"));
    auto send = sim.Calls("TQSend");
    ASSERT_EQ(1u, send.size());
    // The log holds the sent bytes as hex digits without separators: 72 73 01 00 01 becomes
    // 7273010001.
    EXPECT_EQ("7273010001", send[0].Field("data"));
    auto close = sim.Calls("TQCloseChannel");
    ASSERT_EQ(1u, close.size());
    EXPECT_EQ(h, close[0].Number("handle"));
    EXPECT_EQ(0, close[0].Number("result"));
}

TEST_F(PrinterSimulatorTest, CommandRepliesAreReceivedOnceAndAnEmptyWaitTimesOut) {
    Library lib(L"TQAPI.DLL");
    lib.Initialize();
    int h = lib.Open(1, "Sim Printer", 0x10000005);
    // 0x69 0x69 is ii in ASCII, so the scripted reply for that prefix comes back and not the one
    // with the empty prefix.
    lib.Send(h, {0x69, 0x69, 0x02, 0x00, 0x01, 0x02});
    int size = 0;
    EXPECT_EQ(-4, lib.Receive(h, nullptr, &size, 100));
    ByteString reply(static_cast<size_t>(size));
    // The read consumes the reply, while the size query before it did not. The next Receive
    // therefore finds nothing and waits out its time.
    EXPECT_EQ(size, lib.Receive(h, reply.data(), &size, 100));
    EXPECT_EQ(TextBytes("@BDC PS\r\nII:01;"), reply);
    DWORD start = GetTickCount();
    EXPECT_EQ(-10, lib.Receive(h, nullptr, &size, 200));
    // GetTickCount moves in steps of several milliseconds, so the check asks for 150 of the 200
    // ms. The unsigned subtraction stays right even if the counter wraps around in between.
    EXPECT_GE(GetTickCount() - start, 150u);
    lib.Send(h, TextBytes("rs\x01"));
    EXPECT_EQ(-4, lib.Receive(h, nullptr, &size, 100)) << "the reply without a prefix answers any command";
    EXPECT_EQ(2, size);
    lib.Close(h);
    lib.Release();
}

TEST_F(PrinterSimulatorTest, CancelFromAnotherThreadWakesABlockedReceive) {
    Library lib(L"TQAPI.DLL");
    lib.Initialize();
    int h = lib.Open(1, "Sim Printer", 0x10000005);
    // Starts at 1, which is not an expected result, so the check for -10 cannot pass unless the
    // reader stored one.
    std::atomic<int> result{1};
    DWORD start = GetTickCount();
    std::atomic<bool> done{false};
    std::thread reader([&] {
        int size = 0;
        // No command was sent, so there is no reply to receive and the call blocks for up to ten
        // seconds unless it is cancelled.
        result = lib.Receive(h, nullptr, &size, 10000);
        done = true;
    });
    // A cancel reaches only a receive that already waits: cancel until the reader is back.
    while (!done) {
        // Cancel returns 0 whether or not a receive is waiting, so its result does not show that
        // it reached the reader; the done flag does.
        EXPECT_EQ(0, lib.Cancel(h));
        Sleep(20);
    }
    reader.join();
    // A timeout gives -10 as well. The elapsed time, under half of the ten seconds, and the
    // cancelled field in the log tell the two apart.
    EXPECT_EQ(-10, result.load());
    EXPECT_LT(GetTickCount() - start, 5000u);
    auto receive = sim.Calls("TQReceive");
    ASSERT_EQ(1u, receive.size());
    EXPECT_EQ("1", receive[0].Field("cancelled"));
    lib.Close(h);
    lib.Release();
}

TEST_F(PrinterSimulatorTest, NetworkChannelAnswersSnmpWrappedCommands) {
    // GetRequest for "st" (73 74 01 00 01) under 1.3.6.1.4.1.<enterprise>.1.2.2.44.1.1.2.1.
    const ByteString request = {0x30, 0x32, 0x02, 0x01, 0x00, 0x04, 0x06, 'm',  'o',  'r',  'v',  'e',  'k',
                                0xA0, 0x25, 0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x1A,
                                0x30, 0x18, 0x06, 0x14, 0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x01, 0x02,
                                0x02, 0x2C, 0x01, 0x01, 0x02, 0x01, 0x73, 0x74, 0x01, 0x00, 0x01, 0x05, 0x00};
    // The second byte, 0x32, is the length of what follows, 50 bytes; the tag and the length byte
    // bring the message to 52. An edit of the request has to keep this and the nested lengths in
    // step.
    ASSERT_EQ(52u, request.size());
    Library lib(L"TQAPI.DLL");
    lib.Initialize();
    int h = lib.Open(1, "Sim Printer", 4);
    lib.Send(h, request);
    int size = 0;
    ASSERT_EQ(-4, lib.Receive(h, nullptr, &size, 100));
    ByteString response(static_cast<size_t>(size));
    ASSERT_EQ(size, lib.Receive(h, response.data(), &size, 100));
    // GetResponse (A2) with the request's OID and the value 00 "ok".
    ByteString oid(request.begin() + 28, request.begin() + 50);
    // Bytes 28 to 49 of the request are the whole identifier element: the tag 06, the length 0x14
    // and its 20 bytes, 22 in all. The response must repeat them unchanged.
    ByteString tail = oid;
    // 04 is the tag of an octet string and 03 its length, which covers the 00 byte and the two
    // letters of the scripted reply.
    tail.insert(tail.end(), {0x04, 0x03, 0x00, 'o', 'k'});
    ASSERT_GT(response.size(), tail.size());
    EXPECT_EQ(0x30, response[0]);
    // Searching for the identifier and value together proves that they are adjacent, and leaves
    // the header fields before them open.
    EXPECT_NE(response.end(), std::search(response.begin(), response.end(), tail.begin(), tail.end()));
    EXPECT_NE(response.end(), std::find(response.begin(), response.end(), 0xA2));

    PrinterSimulatorScript silent;
    // The channel and the ok reply are still scripted, so the timeout below comes from
    // Snmp(false).
    silent.Printer(L"Sim Printer").Channel(4, 0x8007).Snmp(false).Reply({}, TextBytes("ok"));
    ASSERT_TRUE(sim.Apply(silent));
    lib.Send(h, request);
    EXPECT_EQ(-10, lib.Receive(h, nullptr, &size, 100)) << "a print server that does not answer SNMP";
    lib.Close(h);
    lib.Release();
}

TEST_F(PrinterSimulatorTest, RulesReplaceResultsSizesAndAddDelays) {
    // Builds two scripts that differ in one rule. That rule belongs to the script itself and not
    // to a printer, because TQInitialize is called without a printer name.
    auto rules = [](bool initializeFails) {
        PrinterSimulatorScript s;
        if (initializeFails) s.Rule("TQInitialize", "result 7");
        // A suffix limits a rule to one half of a two-call query: .query is the call without a
        // buffer, .read the one with it. TQOpenChannel has no such halves, so its rule carries no
        // suffix.
        s.Printer(L"Sim Printer")
            .DeviceId("MDL:PX-100;")
            .Channel(0x10000005, 7)
            .Status(TextBytes("abc"))
            .Rule("TQGetStatus.read", "result -17")
            .Rule("TQGetDeviceID.query", "result -4 size 9999")
            .Rule("TQOpenChannel", "delay 300");
        return s;
    };
    ASSERT_TRUE(sim.Apply(rules(true)));
    Library lib(L"TQAPI.DLL");
    EXPECT_EQ(7, lib.Initialize());
    ASSERT_TRUE(sim.Apply(rules(false))) << "the script is read again when it changes";
    EXPECT_EQ(0, lib.Initialize());
    int size = 0;
    EXPECT_EQ(-4, lib.DeviceId(1, "Sim Printer", nullptr, &size));
    // The rule's size replaces the true one, which would be 11 for the text MDL:PX-100;.
    EXPECT_EQ(9999, size);
    DWORD start = GetTickCount();
    int h = lib.Open(1, "Sim Printer", 0x10000005);
    // The rule delays the open by 300 ms; the check allows 50 ms less because of the coarse steps
    // of GetTickCount.
    EXPECT_GE(GetTickCount() - start, 250u);
    EXPECT_EQ(-4, lib.Status(h, nullptr, &size)) << "the query keeps its own behaviour";
    EXPECT_EQ(3, size);
    char buf[4];
    EXPECT_EQ(-17, lib.Status(h, buf, &size));
    lib.Close(h);
    lib.Release();
}

TEST_F(PrinterSimulatorTest, RulesLimitedToSomeCallsStopApplying) {
    PrinterSimulatorScript once;
    once.Printer(L"Sim Printer")
        .Channel(0x10000005, 7)
        .Status(TextBytes("abc"))
        .Rule("TQGetStatus.read", "result -17 times 2");
    ASSERT_TRUE(sim.Apply(once));
    Library lib(L"TQAPI.DLL");
    lib.Initialize();
    int h = lib.Open(1, "Sim Printer", 0x10000005);
    char buf[8];
    // Set by hand to the length of abc, so the reads below need no size query first. The first two
    // use up the rule's two times, and the third returns the 3 bytes.
    int size = 3;
    EXPECT_EQ(-17, lib.Status(h, buf, &size));
    EXPECT_EQ(-17, lib.Status(h, buf, &size));
    EXPECT_EQ(3, lib.Status(h, buf, &size));
    EXPECT_EQ(-4, lib.Status(h, nullptr, &size)) << "the query never matched the limited rule";
    lib.Close(h);
    lib.Release();
}

TEST_F(PrinterSimulatorTest, WildcardSectionAnswersAnyNameAndExactNamesWin) {
    PrinterSimulatorScript two;
    // The wildcard section comes first in the script, so the result for Exact below shows that an
    // exact name wins over an earlier wildcard.
    two.Printer(L"*").DeviceId("MDL:ANY;");
    two.Printer(L"Exact").DeviceId("MDL:EXACT;");
    ASSERT_TRUE(sim.Apply(two));
    Library lib(L"TQAPI.DLL");
    lib.Initialize();
    char buf[32] = {};
    // One byte less than the buffer holds, so the last byte stays zero and ends the text for the
    // string comparison. The buffer is cleared before the second query for the same reason, and
    // size is set again because the call may change it.
    int size = 31;
    EXPECT_EQ(0, lib.DeviceId(1, "Whatever", buf, &size));
    EXPECT_STREQ("MDL:ANY;", buf);
    memset(buf, 0, sizeof buf);
    size = 31;
    EXPECT_EQ(0, lib.DeviceId(1, "Exact", buf, &size));
    EXPECT_STREQ("MDL:EXACT;", buf);
    lib.Release();
}

TEST_F(PrinterSimulatorTest, WithoutTheVariableTheRegistryNamesTheScript) {
    klvtest::ScopedRegValue setting(HKEY_CURRENT_USER, L"Software\\KLVTestbed\\TQAPI", L"Script");
    setting.SetString(sim.ScriptPath());
    // The variable is saved and removed before the library loads, so the registry value is what
    // leads the simulator to the script.
    wchar_t saved[MAX_PATH * 2] = {};
    GetEnvironmentVariableW(L"KLV_TQAPI_SCRIPT", saved, MAX_PATH * 2);
    SetEnvironmentVariableW(L"KLV_TQAPI_SCRIPT", nullptr);
    int nInitialize = 0, nSize = 0;
    {
        Library lib(L"TQAPI.DLL");
        nInitialize = lib.Initialize();
        lib.DeviceId(1, "Sim Printer", nullptr, &nSize);
        lib.Release();
    }
    // Restored before the checks, which is why the block above keeps its results in plain
    // variables.
    SetEnvironmentVariableW(L"KLV_TQAPI_SCRIPT", saved);
    EXPECT_EQ(0, nInitialize);
    // The parts of the ID have 10, 14, 11 and 12 characters, 47 together. This number shows that
    // the fixture's script was the one read.
    EXPECT_EQ(47, nSize) << "the scripted device ID";
    EXPECT_EQ(1u, sim.Calls("TQGetDeviceID").size());
}

TEST_F(PrinterSimulatorTest, ManyThreadsShareOneCopySafely) {
    // One status reply: with a sequence, another thread's read may move it on between a
    // thread's size query and its read, as with a real printer.
    PrinterSimulatorScript steady;
    steady.Printer(L"Sim Printer").Channel(0x10000005, 7).Status(TextBytes("@BDC ST2\r\n")).Reply({}, TextBytes("ok"));
    ASSERT_TRUE(sim.Apply(steady));
    Library lib(L"TQAPI.DLL");
    lib.Initialize();
    // Cleared after the load and TQInitialize, so the count below covers the threads' calls alone.
    sim.ClearLog();
    constexpr int kThreads = 8, kRounds = 25;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                int h = lib.Open(1, "Sim Printer", 0x10000005);
                // The chain stops at the first step that fails, so a failed round counts once and
                // also leaves fewer lines in the log.
                if (h < 1 || lib.ReadStatus(h).empty() || lib.Send(h, TextBytes("ii")) != 2 || lib.Close(h) != 0)
                    ++failures;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(0, failures.load());
    std::vector<SimCall> calls = sim.Calls();
    // A round makes five calls: open, size query, read, send and close. 8 threads with 25 rounds
    // each give 1000 lines, and a line torn or lost between threads would change that count.
    EXPECT_EQ(static_cast<size_t>(kThreads * kRounds * 5), calls.size()) << "one whole line per call";
    // A set drops duplicates, so 200 different values from 200 opens prove that no handle is given
    // out again, not even after its close.
    std::set<long long> handles;
    for (const SimCall& c : sim.Calls("TQOpenChannel")) handles.insert(c.Number("result"));
    EXPECT_EQ(static_cast<size_t>(kThreads * kRounds), handles.size()) << "every open gets its own handle";
    lib.Release();
}

// One load of the simulator as a host uses it: every kind of call, from the loading thread and
// from a thread that has ended before the library is freed.
void UseOneLoad() {
    Library lib(L"TQAPI.DLL");
    ASSERT_TRUE(lib.module);
    ASSERT_EQ(0, lib.Initialize());
    // The library comes in through the pointer and not through a capture, so the same function can
    // be called directly and handed to CWorkerThread with its argument.
    auto calls = [](void* p) {
        const Library& l = *static_cast<const Library*>(p);
        int size = 0;
        l.DeviceId(1, "Sim Printer", nullptr, &size);
        l.Channels(1, "Sim Printer", nullptr, &size);
        int h = l.Open(1, "Sim Printer", 0x10000005);
        l.ReadStatus(h);
        l.Send(h, TextBytes("ii"));
        // With a null buffer the reply to ii is announced but not read, so each round closes its
        // channel with a reply still undelivered.
        l.Receive(h, nullptr, &size, 100);
        l.Cancel(h);
        l.Close(h);
    };
    calls(&lib);
    CWorkerThread thread;
    ASSERT_TRUE(thread.Start(calls, &lib));
    // The worker has to end before Release and the unload, because it calls into the library
    // through a pointer to the local lib.
    thread.Join();
    EXPECT_EQ(0, lib.Release());
}

// UseOneLoad loads, uses and frees the library within one run, so growth from run to run would be
// something that the unload did not give back.
TEST_F(PrinterSimulatorTest, FreeingTheLibraryReturnsEverything) {
    // The first loads settle what the process keeps once (the loader's own state).
    klvtest::ExpectFlat(UseOneLoad, 40, 256 * 1024);
}

}  // namespace
