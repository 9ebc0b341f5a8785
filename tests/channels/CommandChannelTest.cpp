#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include "BindingFixture.h"
#include "CTqCmdChnl.h"
#include "CWorkerThread.h"
#include "ChannelTestSupport.h"
#include "ImportCounter.h"
#include "MessagePump.h"
#include "Owners.h"
#include "PrinterCommands.h"
#include "SnmpPacket.h"

using channeltest::MessageSink;
using channeltest::PostedMessage;
using channeltest::TraceCapture;
using tqsim::TextBytes;

namespace {

constexpr wchar_t kCmdPrinter[] = L"Cmd Printer";
constexpr DWORD kStatusOnlyChannel = TQ_CHANNEL_LOCAL_STATUS;
// Short pauses: first exchange, callback interval, window interval.
constexpr CommandThreadPauses kPauses{20, 50, 100};

std::string Hex(const BYTE* p, size_t n) {
    std::string out;
    char hex[3];
    for (size_t i = 0; i < n; ++i) {
        snprintf(hex, sizeof hex, "%02X", p[i]);
        out += hex;
    }
    return out;
}

template <class C>
std::string Hex(const C& bytes) {
    return Hex(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
}

// The simulator's receive sleeps on its condition variable while it waits for a reply.
struct ReceiveWaitTag {};
using ReceiveWaits = klvtest::ImportCounter<ReceiveWaitTag, decltype(::SleepConditionVariableCS)>;
// The simulator sleeps where a rule delays a call.
struct RuleDelayTag {};
using RuleDelays = klvtest::ImportCounter<RuleDelayTag, decltype(::Sleep)>;

// Lets the calls that the delays hold go on once the simulator has logged a receive cancel.
class ReleaseOnFirstCancel {
public:
    ReleaseOnFirstCancel(RuleDelays& delays, const tqsim::ScopedPrinterSimulator& sim) : m_delays(delays), m_sim(sim) {
        m_bStarted = m_thread.Start(Run, this);
    }
    ~ReleaseOnFirstCancel() { Join(); }
    ReleaseOnFirstCancel(const ReleaseOnFirstCancel&) = delete;
    ReleaseOnFirstCancel& operator=(const ReleaseOnFirstCancel&) = delete;
    bool Started() const { return m_bStarted; }
    void Join() { m_thread.Join(); }

private:
    static void Run(void* pContext) {
        auto* pThis = static_cast<ReleaseOnFirstCancel*>(pContext);
        PumpUntil([&] { return !pThis->m_sim.Calls("TQReceiveCancel").empty(); }, 20000);
        pThis->m_delays.Release();
    }

    RuleDelays& m_delays;
    const tqsim::ScopedPrinterSimulator& m_sim;
    CWorkerThread m_thread;
    bool m_bStarted = false;
};

class CommandChannelTest : public channeltest::SimulatorTest {
protected:
    void SetUp() override {
        SimulatorTest::SetUp();
        ASSERT_TRUE(sim.Apply(Script()));
    }

    // A printer with the default local channel, a status-only local channel and a network
    // channel behind a print server; every command has its reply.
    tqsim::PrinterSimulatorScript Script(const std::string& deviceId = "MFG:Zorva;CMD:D4,ESCPL2;MDL:KSI-100;",
                                         bool snmp = true) const {
        tqsim::PrinterSimulatorScript script;
        script.Printer(kCmdPrinter)
            .DeviceId(deviceId)
            .Channel(TQ_CHANNEL_LOCAL, 0x0007)
            .Channel(kStatusOnlyChannel, 0x0007)
            .Channel(TQ_CHANNEL_NETWORK, 0x8007)
            .Snmp(snmp)
            .Reply(TextBytes("rs"), TextBytes("rs:01;"))
            .Reply(TextBytes("pj"), TextBytes("pj:01;"))
            .Reply(TextBytes("ii"), TextBytes("@BDC PS\r\nII:01;"))
            .Reply(TextBytes("ex"), TextBytes("ex:OK;"))
            .Reply(TextBytes("st"), TextBytes("@BDC ST2\r\nST:04;"));
        return script;
    }

    // Starts the thread and returns once it waits for the reply to its first command, which
    // the printer must not answer. The receive sleeps holding the simulator's lock until the
    // sleep gives it up, so a cancel made after this is seen.
    static void StartInAReplyWait(CTqCmdChnl& channel, const MessageSink& sink) {
        const ReceiveWaits waits(GetModuleHandleW(L"TQAPI.DLL"), "kernel32.dll", "SleepConditionVariableCS");
        ASSERT_TRUE(waits.Ok());
        ASSERT_EQ(channel.StartBlockingThread(sink.Window(), nullptr, nullptr), 1);
        ASSERT_TRUE(PumpUntil([&] { return waits.Calls() > 0; }, 4000)) << "the thread never waited for the reply";
    }

    std::vector<std::string> SentData() const {
        std::vector<std::string> out;
        for (const tqsim::SimCall& call : sim.Calls("TQSend")) out.push_back(call.Field("data"));
        return out;
    }
};

// The owner's side of WM_TQSENDREV: take the queued reply, ignore a message without one.
struct ReplyTaker {
    explicit ReplyTaker(CTqCmdChnl& c) : channel(c) {}
    CTqCmdChnl& channel;
    std::vector<TqCommandRecord> taken;
    int ignored = 0;

    void operator()(const PostedMessage& msg) {
        if (msg.uMsg != WM_TQSENDREV) return;
        TqCommandRecord record;
        if (!channel.GetReply(record)) {
            ++ignored;
            return;
        }
        channel.RemoveReply();
        taken.push_back(record);
    }
};

}  // namespace

TEST_F(CommandChannelTest, QueuedCommandsGoOutInOrderOnePerCycle) {
    MessageSink sink;
    CTqCmdChnl channel(TQ_KIND_PRINTER, kCmdPrinter, 0, kPauses);
    ReplyTaker taker(channel);
    sink.OnMessage = std::ref(taker);
    channel.AddSendRequest(kCommandReset.data(), 5);
    channel.AddSendRequest(kCommandPrintJob.data(), 5);
    // Any process can post WM_TQSENDREV: one without a queued reply is ignored.
    PostMessageW(sink.Window(), WM_TQSENDREV, 7, 99);
    const DWORD ids[] = {0x12345678, TQ_CHANNEL_LOCAL, 0, TQ_CHANNEL_NETWORK};
    ASSERT_EQ(channel.StartBlockingThread(sink.Window(), ids, sizeof ids), 1);
    EXPECT_EQ(channel.GetInterval(), kPauses.dwWindowIntervalMs);
    EXPECT_EQ(channel.StartBlockingThread(sink.Window(), ids, sizeof ids), 0);  // already running
    ASSERT_TRUE(sink.WaitFor(3, 6000, WM_TQSENDREV));
    channel.EndBlockingThread(TRUE);

    EXPECT_EQ(taker.ignored, 1);
    ASSERT_EQ(taker.taken.size(), 2u);
    EXPECT_EQ(Hex(taker.taken[0].Command), "7273010001");
    EXPECT_EQ(taker.taken[0].Reply, TextBytes("rs:01;"));
    EXPECT_EQ(taker.taken[0].iResult, 6);
    EXPECT_EQ(Hex(taker.taken[1].Command), "706A010001");
    EXPECT_EQ(taker.taken[1].Reply, TextBytes("pj:01;"));
    const std::vector<PostedMessage> msgs = sink.Messages(WM_TQSENDREV);
    // Each reply has its own message, with the channel handle and the reply length.
    EXPECT_EQ(msgs[1].wParam, static_cast<WPARAM>(channel.GetChannelHandle()));
    EXPECT_EQ(msgs[1].lParam, 6);
    EXPECT_EQ(msgs[2].lParam, 6);
    EXPECT_GE(msgs[2].dwTick - msgs[1].dwTick, kPauses.dwWindowIntervalMs * 8 / 10) << "one command per cycle";
    EXPECT_EQ(SentData(), (std::vector<std::string>{"7273010001", "706A010001"}));
    // The list stops at its 0: the network channel after it is never tried.
    EXPECT_EQ(channel.GetSelectedChannelId(), TQ_CHANNEL_LOCAL);
    EXPECT_EQ(sim.Calls("TQOpenChannel").size(), 1u);
}

TEST_F(CommandChannelTest, EmptyReplyGivesResultZeroWithoutBytes) {
    tqsim::PrinterSimulatorScript script = Script();
    script.Rule("TQReceive.query", "result -10");
    ASSERT_TRUE(sim.Apply(script));
    MessageSink sink;
    CTqCmdChnl channel(TQ_KIND_PRINTER, kCmdPrinter, TQ_CHANNEL_LOCAL, kPauses);
    ASSERT_GT(channel.OpenChannel(), 0);
    ReplyTaker taker(channel);
    sink.OnMessage = std::ref(taker);
    channel.AddSendRequest(kCommandPrintEnd.data(), 5);
    ASSERT_EQ(channel.StartBlockingThread(sink.Window(), nullptr, nullptr), 1);
    EXPECT_EQ(channel.GetInterval(), kPauses.dwCallbackIntervalMs);
    ASSERT_TRUE(sink.WaitFor(1, 4000, WM_TQSENDREV));
    channel.EndBlockingThread(TRUE);
    ASSERT_EQ(taker.taken.size(), 1u);
    EXPECT_EQ(taker.taken[0].iResult, 0);
    EXPECT_TRUE(taker.taken[0].Reply.empty());
    EXPECT_EQ(sink.Messages(WM_TQSENDREV)[0].lParam, 0);
}

TEST_F(CommandChannelTest, ReplySizeOfZeroStillGetsItsRead) {
    tqsim::PrinterSimulatorScript script = Script();
    script.Rule("TQReceive.query", "result -4 size 0");
    ASSERT_TRUE(sim.Apply(script));
    CTqCmdChnl channel(TQ_KIND_PRINTER, kCmdPrinter, TQ_CHANNEL_LOCAL);
    ASSERT_GT(channel.OpenChannel(), 0);
    std::vector<BYTE> reply;
    // The read offers no room for the 6 waiting bytes: the library answers -4 again.
    EXPECT_EQ(channel.CommonTQSend(kCommandReset.data(), 5, reply), TQ_ERR_SIZE_RETURNED);
    EXPECT_TRUE(reply.empty());
    const std::vector<tqsim::SimCall> receives = sim.Calls("TQReceive");
    ASSERT_EQ(receives.size(), 2u);
    EXPECT_EQ(receives[1].Field("phase"), "read");
    EXPECT_EQ(receives[1].Number("wait"), 5000);
}

TEST_F(CommandChannelTest, CallbackRunsOnTheWorkerAndMayStopTheThread) {
    struct Owner {
        CTqCmdChnl* channel = nullptr;
        std::atomic<int> calls{0};
        std::atomic<DWORD> threadId{0};
        LPARAM result = 0;
        std::vector<BYTE> reply;
    } owner;
    CTqCmdChnl channel(TQ_KIND_PRINTER, kCmdPrinter, TQ_CHANNEL_LOCAL, kPauses);
    owner.channel = &channel;
    ASSERT_GT(channel.OpenChannel(), 0);
    channel.AddSendRequest(kCommandReset.data(), 5);
    channel.AddSendRequest(kCommandPrintJob.data(), 5);
    auto callback = [](void* user, UINT msg, WPARAM, LPARAM lParam) {
        auto* o = static_cast<Owner*>(user);
        if (msg != WM_TQSENDREV) return;
        TqCommandRecord record;
        if (o->channel->GetReply(record)) o->reply = record.Reply;
        o->result = lParam;
        o->threadId = GetCurrentThreadId();
        // The owner stops the channel from its callback, without waiting.
        o->channel->EndBlockingThread(FALSE);
        ++o->calls;
    };
    ASSERT_EQ(channel.StartBlockingThread(nullptr, callback, &owner), 1);
    PumpUntil([&] { return owner.calls != 0; }, 4000);
    // The stopped thread ends by itself: once it has, no later cycle can call back.
    ASSERT_NE(owner.threadId.load(), 0u);
    const CScopedHandle worker(OpenThread(SYNCHRONIZE, FALSE, owner.threadId));
    ASSERT_TRUE(worker.IsValid());
    EXPECT_EQ(WaitForSingleObject(worker.Get(), 4000), WAIT_OBJECT_0) << "the thread went on";
    channel.EndBlockingThread(TRUE);
    EXPECT_EQ(owner.calls, 1);
    EXPECT_NE(owner.threadId, GetCurrentThreadId());
    EXPECT_EQ(owner.result, 6);
    EXPECT_EQ(owner.reply, TextBytes("rs:01;"));
    EXPECT_EQ(SentData().size(), 1u);
    TqCommandRecord record;
    EXPECT_FALSE(channel.GetReply(record)) << "stopping empties the queues";
}

TEST_F(CommandChannelTest, PrintServerProbeWrapsLaterCommands) {
    MessageSink sink;
    CTqCmdChnl channel(TQ_KIND_PRINTER, kCmdPrinter, 0, kPauses);
    ReplyTaker taker(channel);
    sink.OnMessage = std::ref(taker);
    const DWORD ids[] = {TQ_CHANNEL_NETWORK, 0};
    ASSERT_EQ(channel.StartBlockingThread(sink.Window(), ids, sizeof ids), 1);
    // The probe runs when the channel opens; commands queued afterwards go wrapped.
    PumpUntil([&] { return channel.GetPrintServerType() != -1; }, 4000);
    ASSERT_EQ(channel.GetPrintServerType(), 1);
    EXPECT_TRUE(channel.IsWrapping());
    EXPECT_EQ(channel.SendInkInfoCommand(2), 1);
    EXPECT_EQ(channel.SendInkInfoCommand(6), 0);
    // The status window's own commands go plain; their replies are not read as SNMP.
    channel.AddSendRequest(kCommandReset.data(), 5);
    ASSERT_TRUE(sink.WaitFor(2, 5000, WM_TQSENDREV));
    channel.EndBlockingThread(TRUE);

    const std::vector<tqsim::SimCall> sends = sim.Calls("TQSend");
    ASSERT_EQ(sends.size(), 3u);
    EXPECT_EQ(sends[2].Field("data"), "7273010001");
    EXPECT_EQ(sends[0].Number("length"), 52);  // "st" in SNMP
    EXPECT_EQ(sends[1].Number("length"), 53);
    InkInfoCommand ii;
    ASSERT_TRUE(MakeInkInfoCommand(2, ii));
    BYTE packet[kSnmpPacketSize];
    ASSERT_EQ(BuildSnmpGetRequest(SnmpSettings::Read(), ii.data(), 6, packet), 53);
    EXPECT_EQ(sends[1].Field("data"), Hex(packet, 53));
    EXPECT_EQ(sends[1].Field("data").substr(2 * 45),
              "69690200010505"
              "00");
    // The reply is the GetResponse's value less its first byte.
    ASSERT_EQ(taker.taken.size(), 2u);
    EXPECT_TRUE(taker.taken[0].bWrapped);
    EXPECT_EQ(taker.taken[0].Reply, TextBytes("@BDC PS\r\nII:01;"));
    EXPECT_FALSE(taker.taken[1].bWrapped);
    EXPECT_EQ(taker.taken[1].Reply, TextBytes("rs:01;"));
    // Every exchange on the network channel waits 2 seconds, wrapped or plain.
    std::vector<long long> waits;
    for (const tqsim::SimCall& call : sim.Calls("TQReceive"))
        if (call.Field("phase") == "query") waits.push_back(call.Number("wait"));
    EXPECT_EQ(waits, (std::vector<long long>{2000, 2000, 2000}));
}

TEST_F(CommandChannelTest, SilentPrintServerGetsPlainCommandsAndPlainReplies) {
    ASSERT_TRUE(sim.Apply(Script("MFG:Zorva;CMD:D4,ESCPL2;MDL:KSI-100;", false)));
    CTqCmdChnl channel(TQ_KIND_PRINTER, kCmdPrinter, TQ_CHANNEL_NETWORK);
    ASSERT_GT(channel.OpenChannel(), 0);
    EXPECT_EQ(channel.CheckPrintServer(), 0);
    EXPECT_FALSE(channel.IsWrapping());
    // Unwrapped on the network channel: the reply is taken as it comes, not as SNMP.
    std::vector<BYTE> reply;
    EXPECT_EQ(channel.CommonTQSend(kCommandReset.data(), 5, reply), 6);
    EXPECT_EQ(reply, TextBytes("rs:01;"));
    EXPECT_EQ(sim.Calls("TQReceive").back().Number("wait"), 2000) << "the network channel's wait";
    EXPECT_EQ(channel.GetDrakReplacementReset(reply), -1) << "network channel without SNMP";
}

TEST_F(CommandChannelTest, CommandSetWithoutD4LeavesTheTypeUnknown) {
    ASSERT_TRUE(sim.Apply(Script("MFG:Zorva;CMD:ESCPL2;MDL:KSI-100;")));
    CTqCmdChnl channel(TQ_KIND_PRINTER, kCmdPrinter, TQ_CHANNEL_NETWORK, kPauses);
    ASSERT_GT(channel.OpenChannel(), 0);
    EXPECT_EQ(channel.CheckPrintServer(), -1);
    EXPECT_EQ(channel.GetPrintServerType(), -1);
    EXPECT_TRUE(sim.Calls("TQSend").empty());
    channel.SendInkInfoCommand(0);
    MessageSink sink;
    ReplyTaker taker(channel);
    sink.OnMessage = std::ref(taker);
    ASSERT_EQ(channel.StartBlockingThread(sink.Window(), nullptr, nullptr), 1);
    ASSERT_TRUE(sink.WaitFor(1, 4000, WM_TQSENDREV));
    channel.EndBlockingThread(TRUE);
    EXPECT_EQ(SentData(), (std::vector<std::string>{"696902000101"}));
    ASSERT_EQ(taker.taken.size(), 1u);
    EXPECT_FALSE(taker.taken[0].bWrapped);
}

TEST_F(CommandChannelTest, ImmediateResetDependsOnTheChannel) {
    std::vector<BYTE> reply;
    {
        CTqCmdChnl channel(TQ_KIND_PRINTER, kCmdPrinter, TQ_CHANNEL_LOCAL);
        EXPECT_EQ(channel.GetDrakReplacementReset(reply), TQ_ERR_NOT_OPEN);
        EXPECT_EQ(channel.CommonTQSend(kCommandReset.data(), 5, reply), TQ_ERR_NOT_OPEN);
        ASSERT_GT(channel.OpenChannel(), 0);
        EXPECT_EQ(channel.GetDrakReplacementReset(reply), 6);
        EXPECT_EQ(reply, TextBytes("ex:OK;"));
    }
    {
        CTqCmdChnl channel(TQ_KIND_PRINTER, kCmdPrinter, kStatusOnlyChannel);
        ASSERT_GT(channel.OpenChannel(), 0);
        sim.ClearLog();
        EXPECT_EQ(channel.GetDrakReplacementReset(reply), -1);
        EXPECT_TRUE(sim.Calls("TQSend").empty());
    }
    {
        CTqCmdChnl channel(TQ_KIND_PRINTER, kCmdPrinter, TQ_CHANNEL_NETWORK);
        ASSERT_GT(channel.OpenChannel(), 0);
        ASSERT_EQ(channel.CheckPrintServer(), 1);
        sim.ClearLog();
        EXPECT_EQ(channel.GetDrakReplacementReset(reply), 6);
        EXPECT_EQ(reply, TextBytes("ex:OK;"));
        EXPECT_EQ(sim.Calls("TQSend").at(0).Number("length"), 57);
    }
    // The destructor closed every channel.
    EXPECT_EQ(sim.Calls("TQCloseChannel").size(), 1u);
}

TEST_F(CommandChannelTest, LibraryFaultsAndLiesStayContained) {
    tqsim::PrinterSimulatorScript script = Script();
    script.Rule("TQReceive.read", "size 100000");  // claims more bytes than it was given room for
    ASSERT_TRUE(sim.Apply(script));
    CTqCmdChnl channel(TQ_KIND_PRINTER, kCmdPrinter, TQ_CHANNEL_LOCAL);
    ASSERT_GT(channel.OpenChannel(), 0);
    std::vector<BYTE> reply;
    EXPECT_EQ(channel.CommonTQSend(kCommandReset.data(), 5, reply), 6);
    EXPECT_EQ(reply, TextBytes("rs:01;"));

    script = Script();
    script.Rule("TQReceive.query", "access");
    ASSERT_TRUE(sim.Apply(script));
    EXPECT_EQ(channel.CommonTQSend(kCommandReset.data(), 5, reply), TQ_ERR_EXCEPTION);
    EXPECT_TRUE(reply.empty());
}

TEST_F(CommandChannelTest, StoppingCancelsAReceiveThatWaits) {
    MessageSink sink;
    CTqCmdChnl channel(TQ_KIND_PRINTER, kCmdPrinter, TQ_CHANNEL_LOCAL, kPauses);
    ASSERT_GT(channel.OpenChannel(), 0);
    channel.AddSendRequest(kCommandPrintEnd.data(), 5);  // the printer never answers "pe"
    ASSERT_NO_FATAL_FAILURE(StartInAReplyWait(channel, sink));
    EXPECT_EQ(sim.Calls("TQSend").size(), 1u);
    // The log has a call when it ends: the receive still waits.
    EXPECT_TRUE(sim.Calls("TQReceive").empty());
    const ULONGLONG start = GetTickCount64();
    channel.EndBlockingThread(TRUE);
    EXPECT_LT(GetTickCount64() - start, 2000u) << "the 5-second reply wait was cut short";
    const std::vector<tqsim::SimCall> receives = sim.Calls("TQReceive");
    ASSERT_FALSE(receives.empty());
    EXPECT_EQ(receives.back().Number("wait"), 5000);
    EXPECT_EQ(receives.back().Field("cancelled"), "1");
    EXPECT_FALSE(sim.Calls("TQReceiveCancel").empty());
    sink.Pump(100);
    EXPECT_TRUE(sink.Messages(WM_TQSENDREV).empty()) << "nothing is reported after the stop";
}

// The stop's first cancel comes while the thread is entering its receive, its wait already
// chosen (held in the library before the receive takes note of cancels): that cancel misses
// it. The stop cancels again until the thread has ended, so the receive does not wait out its
// reply wait.
TEST_F(CommandChannelTest, StopEndsAReceiveThatMissedItsFirstCancel) {
    tqsim::PrinterSimulatorScript script;
    script.Printer(kCmdPrinter).Channel(TQ_CHANNEL_LOCAL, 0x0007).Rule("TQReceive", "delay 1 times 1");
    ASSERT_TRUE(sim.Apply(script));
    MessageSink sink;
    CTqCmdChnl channel(TQ_KIND_PRINTER, kCmdPrinter, TQ_CHANNEL_LOCAL, kPauses);
    ASSERT_GT(channel.OpenChannel(), 0);
    channel.AddSendRequest(kCommandPrintEnd.data(), 5);  // the printer never answers "pe"
    RuleDelays delays(GetModuleHandleW(L"TQAPI.DLL"), "kernel32.dll", "Sleep");
    ASSERT_TRUE(delays.Ok());
    delays.Hold(20000);
    ASSERT_EQ(channel.StartBlockingThread(sink.Window(), nullptr, nullptr), 1);
    ASSERT_TRUE(PumpUntil([&] { return delays.Calls() > 0; }, 4000)) << "the thread never began its receive";
    // The receive goes on once the stop has made its first cancel.
    ReleaseOnFirstCancel release(delays, sim);
    ASSERT_TRUE(release.Started());
    channel.EndBlockingThread(TRUE);
    release.Join();

    const std::vector<tqsim::SimCall> receives = sim.Calls("TQReceive");
    ASSERT_EQ(receives.size(), 1u);
    EXPECT_EQ(receives[0].Number("wait"), 5000) << "the wait chosen before the stop";
    EXPECT_EQ(receives[0].Field("cancelled"), "1") << "a later cancel ended it";
    EXPECT_GE(sim.Calls("TQReceiveCancel").size(), 2u);
}

TEST_F(CommandChannelTest, ShutdownEndsTheThreadAndClosesTheChannelOnce) {
    MessageSink sink;
    CTqCmdChnl channel(TQ_KIND_PRINTER, kCmdPrinter, TQ_CHANNEL_LOCAL, kPauses);
    ASSERT_GT(channel.OpenChannel(), 0);
    channel.AddSendRequest(kCommandPrintEnd.data(), 5);  // the printer never answers "pe"
    ASSERT_EQ(channel.StartBlockingThread(sink.Window(), nullptr, nullptr), 1);
    sim.ClearLog();
    channel.Shutdown();
    EXPECT_FALSE(channel.IsThreadRunning());
    EXPECT_FALSE(channel.IsChannelOpen());
    EXPECT_FALSE(sim.Calls("TQReceiveCancel").empty());
    EXPECT_EQ(sim.Calls("TQCloseChannel").size(), 1u);
    // A second end finds nothing left to end.
    channel.Shutdown();
    EXPECT_EQ(sim.Calls("TQCloseChannel").size(), 1u);
}

// At the owner's end the thread waits for the reply to "pe": the stop ends that wait, and the
// end sends only what the thread had not sent yet. The command left without a reply is named.
TEST_F(CommandChannelTest, EndSendsEachCommandOnceWhenTheThreadWaitsForAReply) {
    MessageSink sink;
    CTqCmdChnl channel(TQ_KIND_PRINTER, kCmdPrinter, TQ_CHANNEL_LOCAL, kPauses);
    ASSERT_GT(channel.OpenChannel(), 0);
    const TraceCapture trace;
    channel.AddSendRequest(kCommandPrintEnd.data(), 5);  // the printer never answers "pe"
    channel.AddSendRequest(kCommandReset.data(), 5);
    ASSERT_NO_FATAL_FAILURE(StartInAReplyWait(channel, sink));
    channel.SendQueuedAndEnd();

    EXPECT_EQ(SentData(), (std::vector<std::string>{"7065010001", "7273010001"}));
    EXPECT_EQ(trace.Count(L"no reply (0) to \"pe\"\n"), 1u) << trace.Text();
    EXPECT_EQ(trace.Count(L"no reply"), 1u) << "\"rs\" was answered";
    EXPECT_FALSE(channel.IsThreadRunning());
}

// A printer that answers nothing: the end's sends share one reply wait (the length this test
// gives the channel), however many commands are queued, and the trace log names each command.
// The thread is inside its first send when the end begins: the receive it begins after the stop
// takes only what has arrived, so it adds no wait either.
TEST_F(CommandChannelTest, EndWaitsOneReplyWaitForAPrinterThatAnswersNothing) {
    tqsim::PrinterSimulatorScript script;
    script.Printer(kCmdPrinter).Channel(TQ_CHANNEL_LOCAL, 0x0007).Rule("TQSend", "delay 1 times 1");
    ASSERT_TRUE(sim.Apply(script));
    constexpr DWORD kEndReplyWaitMs = 300;
    CTqCmdChnl channel(TQ_KIND_PRINTER, kCmdPrinter, TQ_CHANNEL_LOCAL, {20, 50, 100, kEndReplyWaitMs});
    ASSERT_GT(channel.OpenChannel(), 0);
    for (const PrinterCommand5& command : {kCommandReset, kCommandPrintJob, kCommandPrintEnd})
        channel.AddSendRequest(command.data(), 5);
    const TraceCapture trace;
    // The thread's send is held in the library until the end has cancelled receives.
    RuleDelays delays(GetModuleHandleW(L"TQAPI.DLL"), "kernel32.dll", "Sleep");
    ASSERT_TRUE(delays.Ok());
    delays.Hold(20000);
    MessageSink sink;
    ASSERT_EQ(channel.StartBlockingThread(sink.Window(), nullptr, nullptr), 1);
    ASSERT_TRUE(PumpUntil([&] { return delays.Calls() > 0; }, 4000)) << "the thread never sent";
    ReleaseOnFirstCancel release(delays, sim);
    ASSERT_TRUE(release.Started());
    const ULONGLONG start = GetTickCount64();
    channel.SendQueuedAndEnd();
    const ULONGLONG elapsed = GetTickCount64() - start;
    release.Join();

    EXPECT_EQ(SentData(), (std::vector<std::string>{"7273010001", "706A010001", "7065010001"}));
    // What the receives asked the library to wait, the thread's and the end's together.
    long long total = 0;
    for (const tqsim::SimCall& call : sim.Calls("TQReceive")) total += call.Number("wait");
    EXPECT_LE(total, kEndReplyWaitMs);
    EXPECT_LT(elapsed, kEndReplyWaitMs + 4000u) << "one reply wait and the library's calls";
    for (const wchar_t* name : {L"rs", L"pj", L"pe"})
        EXPECT_EQ(trace.Count(std::wstring(L"no reply (0) to \"") + name + L"\"\n"), 1u) << name << trace.Text();
}
