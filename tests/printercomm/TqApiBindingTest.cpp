// The process binding of the bidirectional library against the printer simulator: loading,
// reference counting, disabled bindings, guarded calls, the per-printer caches, channel
// selection and the safe library search.
#include <atomic>
#include <thread>

#include "BindingFixture.h"
#include "CTqApi.h"
#include "CTqApiChannel.h"

using namespace bindingtest;
using tqsim::PrinterSimulatorScript;
using tqsim::SimCall;

namespace {

// Drives the shared binding through its users, CTqApi and CTqApiChannel, and reads the outcome
// from return values and the simulator's call log. Users hold references: the first one loads and
// initialises the library, the last one releases and unloads it, and blocks or optionals set when
// each one ends. The binding object outlives its users and keeps the device IDs and channel lists,
// so a later session can answer without asking the library again. Scripts are applied before the
// user they concern is made, because loading, and for a channel also selection, happens in the
// constructor.
std::wstring W(const CWStr& s) { return static_cast<LPCWSTR>(s); }

std::vector<std::string> Entries(const std::vector<SimCall>& calls) {
    std::vector<std::string> out;
    for (const SimCall& c : calls) out.push_back(c.entry);
    return out;
}

TEST_F(BindingTest, OneInitialiseForTwoUsersAndReleaseAndUnloadWithTheLast) {
    {
        // An optional lets the test end this user at a chosen line, after the second one has gone.
        std::optional<CTqApi> first(std::in_place);
        EXPECT_TRUE(first->IsEnabled());
        {
            CTqApi second;
            EXPECT_TRUE(second.IsEnabled());
            EXPECT_EQ(2, base->GetReferenceCount());
        }
        EXPECT_EQ(1, base->GetReferenceCount());
        EXPECT_EQ(0u, Count("TQRelease")) << "a user is left";
        first.reset();
    }
    EXPECT_EQ(0, base->GetReferenceCount());
    // The binding object is still there with no users; only its library is gone, and the next user
    // enables it again.
    EXPECT_FALSE(base->IsEnabled());
    EXPECT_EQ((std::vector<std::string>{"load", "TQInitialize", "TQRelease", "unload"}), Entries(sim.Calls()));
    EXPECT_EQ("TQAPI.DLL", sim.Calls()[0].Field("module"));
    EXPECT_EQ("free", sim.Calls()[3].Field("reason"));
}

TEST_F(BindingTest, NextUserLoadsAgainWhileTheDeviceIdStaysCached) {
    {
        CTqApi user;
        EXPECT_EQ(W(kDeviceId), W(user.GetDeviceID(TQ_KIND_PRINTER, kPrinter)));
    }
    {
        CTqApi user;
        EXPECT_TRUE(user.IsEnabled());
        // The library was unloaded in between, so this answer comes from the binding's own cache.
        EXPECT_EQ(W(kDeviceId), W(user.GetDeviceID(TQ_KIND_PRINTER, kPrinter)));
        EXPECT_TRUE(user.GetDeviceID(TQ_KIND_PRINTER, L"").IsEmpty());
    }
    EXPECT_EQ(2u, Count("load"));
    EXPECT_EQ(2u, Count("TQInitialize"));
    EXPECT_EQ(2u, Count("unload"));
    EXPECT_EQ(2u, Count("TQGetDeviceID")) << "one size query and one read, in the first session only";
}

TEST_F(BindingTest, DestroyingTheBindingReleasesAndUnloadsWhateverTheCount) {
    // This reference is never dropped, so the count is still 1 when the binding is destroyed and
    // the release cannot come from a last user leaving.
    base->AddReference();
    ASSERT_TRUE(base->Initialize());
    // The base pointer refers to a destroyed object from here on and must not be used again in
    // this test.
    Module().TearDownFirstUseObjects();
    EXPECT_EQ((std::vector<std::string>{"load", "TQInitialize", "TQRelease", "unload"}), Entries(sim.Calls()));
    EXPECT_EQ(nullptr, CTqApiBase::GetInstance());
    // A user made with no binding can still be called: each call answers with a code of its own
    // rather than reaching for the library.
    CTqApi orphan;
    EXPECT_FALSE(orphan.IsEnabled());
    int nSize = 0;
    EXPECT_EQ(TQ_ERR_NO_BINDING, orphan.TQGetStatus(1, nullptr, &nSize));
    EXPECT_EQ(TQ_ERR_NO_BINDING, orphan.TQCloseChannel(1));
}

TEST_F(BindingTest, LibraryWithoutAnEntryPointLeavesTheBindingDisabled) {
    // A folder whose TQAPI.DLL lacks TQSetOption, searched before the simulator's own folder.
    klvtest::ScopedTempDir dir;
    ASSERT_TRUE(CopyFileW((SimulatorDir() + L"\\TQNOSETOPTION.DLL").c_str(), dir.File(L"TQAPI.DLL").c_str(), FALSE));
    // The simulator's folder has to leave the search before the other one joins it: Windows does
    // not specify the order among added folders, so the complete TQAPI.DLL might be found instead.
    dllDir.reset();
    dllDir.emplace(dir.Path());
    {
        CTqApi user;
        EXPECT_FALSE(user.IsEnabled());
        CTqApiChannel channel(TQ_KIND_PRINTER, kPrinter, TQ_CHANNEL_LOCAL, TQ_MODE_STATUS);
        EXPECT_FALSE(channel.IsSelected());
        EXPECT_TRUE(channel.GetName().IsEmpty());
        // Nothing could be selected, so the open gives 0 without a library call.
        EXPECT_EQ(0, channel.OpenChannel());
        EXPECT_TRUE(user.GetDeviceID(TQ_KIND_PRINTER, kPrinter).IsEmpty());
    }
    EXPECT_EQ(0u, Count("TQInitialize"));
    EXPECT_EQ(0u, Count("TQGetDeviceID"));
    EXPECT_EQ(0u, Count("TQRelease"));
    EXPECT_EQ(1u, Count("load")) << "the library stays loaded while a user lives";
    EXPECT_EQ(1u, Count("unload"));
    { EXPECT_FALSE(CTqApi().IsEnabled()) << "the next user tries again"; }
    EXPECT_EQ(2u, Count("load"));
}

TEST_F(BindingTest, FailedInitialiseDisablesAndIsNotRetried) {
    PrinterSimulatorScript script = StandardScript();
    // The result is positive, yet it counts as a failure: the binding stays disabled for both
    // users.
    script.Rule("TQInitialize", "result 3");
    ASSERT_TRUE(sim.Apply(script));
    { EXPECT_FALSE(CTqApi().IsEnabled()); }
    { EXPECT_FALSE(CTqApi().IsEnabled()); }
    // The second user loads the file again, as the two unloads show, but the failed initialise is
    // remembered and not repeated.
    EXPECT_EQ(1u, Count("TQInitialize"));
    EXPECT_EQ(2u, Count("unload"));
}

TEST_F(BindingTest, FaultsInTheLibraryBecomeMinus99AndTheProcessLivesOn) {
    struct Case {
        const char* entry;
        const char* rule;
    };
    for (const Case& c : {Case{"TQGetStatus.read", "access"}, Case{"TQGetStatus.read", "raise"},
                          Case{"TQGetStatus.read", "raise 0xC0000094"}, Case{"TQGetStatus.read", "throw"}}) {
        SCOPED_TRACE(std::string(c.entry) + " " + c.rule);
        PrinterSimulatorScript script = StandardScript();
        script.Rule(c.entry, c.rule);
        ASSERT_TRUE(sim.Apply(script));
        // The counts and the two-call check below concern one round only.
        sim.ClearLog();
        CTqApiChannel channel(TQ_KIND_PRINTER, kPrinter, TQ_CHANNEL_LOCAL, TQ_MODE_STATUS);
        ASSERT_GT(channel.OpenChannel(), 0);
        int nSize = 0;
        // The usual pair of calls: a null buffer gets the size and its special code, then a second
        // call with a buffer reads the data. The rules fault only the second.
        ASSERT_EQ(TQ_ERR_SIZE_RETURNED, channel.TQGetStatus(channel.GetChannelHandle(), nullptr, &nSize));
        std::vector<BYTE> buffer(static_cast<size_t>(nSize) + 1);
        EXPECT_EQ(TQ_ERR_EXCEPTION, channel.TQGetStatus(channel.GetChannelHandle(), buffer.data(), &nSize));
        auto reads = sim.Calls("TQGetStatus");
        ASSERT_EQ(2u, reads.size());
        // The first logged call is the size query and the second the read, so this proves that the
        // scripted fault really struck.
        EXPECT_FALSE(reads[1].Field("fault").empty());
        // The fault does not cost the channel its handle, so the close still reaches the library.
        channel.CloseChannel();
        EXPECT_EQ(1u, Count("TQCloseChannel"));
    }
}

TEST_F(BindingTest, GuardedBindingCallsGiveMinus99) {
    PrinterSimulatorScript script = StandardScript();
    script.Rule("TQOpenChannel", "access").Rule("TQGetDeviceID.read", "raise").Rule("TQCloseChannel", "throw");
    ASSERT_TRUE(sim.Apply(script));
    // Selection works because no rule touches the channel list; only the open, the device ID read
    // and the close are made to fault.
    CTqApiChannel channel(TQ_KIND_PRINTER, kPrinter, TQ_CHANNEL_LOCAL, TQ_MODE_STATUS);
    ASSERT_TRUE(channel.IsSelected());
    EXPECT_EQ(TQ_ERR_EXCEPTION, channel.OpenChannel());
    EXPECT_FALSE(channel.IsChannelOpen());
    EXPECT_TRUE(channel.GetDeviceID(TQ_KIND_PRINTER, kPrinter).IsEmpty());
    // GetDeviceID can show a failure only as an empty string, so the reason has to be fetched
    // separately.
    EXPECT_EQ(TQ_ERR_EXCEPTION, base->GetLastDeviceIdResult(TQ_KIND_PRINTER, kPrinter));
    // Handle 7 was never opened; the direct call passes it on without checking the object's own
    // state, which is how the close rule is reached.
    EXPECT_EQ(TQ_ERR_EXCEPTION, channel.TQCloseChannel(7));
}

TEST_F(BindingTest, FaultInInitialiseLeavesTheBindingDisabled) {
    PrinterSimulatorScript script = StandardScript();
    script.Rule("TQInitialize", "access");
    ASSERT_TRUE(sim.Apply(script));
    CTqApi user;
    EXPECT_FALSE(user.IsEnabled());
    // A disabled binding could also mean that nothing was loaded, so the logged fault confirms
    // that the initialise was tried.
    EXPECT_EQ("access", sim.Calls("TQInitialize").at(0).Field("fault"));
}

TEST_F(BindingTest, ChannelListAndDeviceIdAreCachedPerPrinter) {
    PrinterSimulatorScript script = StandardScript();
    script.Printer(L"Second Printer").DeviceId("MDL:KSI-200;").Channel(TQ_CHANNEL_LOCAL_STATUS, 4);
    ASSERT_TRUE(sim.Apply(script));
    CTqApiChannel first(TQ_KIND_PRINTER, kPrinter, TQ_CHANNEL_LOCAL, TQ_MODE_STATUS);
    CTqApiChannel again(TQ_KIND_PRINTER, kPrinter, TQ_CHANNEL_NETWORK, TQ_MODE_STATUS);
    CTqApiChannel second(TQ_KIND_PRINTER, L"Second Printer", TQ_CHANNEL_LOCAL, TQ_MODE_STATUS);
    EXPECT_TRUE(first.IsSelected());
    EXPECT_TRUE(again.IsSelected());
    // The selected mode is the list entry's whole value, 0x8007, not just the status bit that was
    // asked for.
    EXPECT_EQ(TQ_MODE_NETWORK | 7, again.GetSelectedMode());
    EXPECT_FALSE(second.IsSelected()) << "the second printer's own list has no default channel";
    EXPECT_EQ(1, second.SelectChannel(TQ_CHANNEL_LOCAL_STATUS, TQ_MODE_STATUS));
    // Three objects share two printers, and each printer costs one size query and one read: 2 x 2
    // = 4.
    EXPECT_EQ(4u, Count("TQGetAvailableChannel")) << "one query pair per printer";

    EXPECT_EQ(W("MDL:KSI-200;"), W(second.GetDeviceID(TQ_KIND_PRINTER, L"Second Printer")));
    EXPECT_EQ(W(kDeviceId), W(first.GetDeviceID(TQ_KIND_PRINTER, kPrinter)));
    EXPECT_EQ(W(kDeviceId), W(again.GetDeviceID(TQ_KIND_PRINTER, kPrinter)));
    EXPECT_EQ(4u, Count("TQGetDeviceID"));
    EXPECT_EQ(0, base->GetLastDeviceIdResult(TQ_KIND_PRINTER, kPrinter));
}

TEST_F(BindingTest, ThreadsAskingAtOnceShareOneQueryPerPrinter) {
    PrinterSimulatorScript script = StandardScript();
    script.Printer(L"Second Printer").DeviceId("MDL:KSI-200;").Channel(TQ_CHANNEL_LOCAL_STATUS, 4);
    // The delay keeps the first thread's query running while the others arrive, so a cache filled
    // without waiting would show up as extra calls.
    script.Rule("TQGetDeviceID", "delay 20").Rule("TQGetAvailableChannel", "delay 20");
    ASSERT_TRUE(sim.Apply(script));
    // The threads call the binding directly and take no reference, so this user must live until
    // they are joined to keep the library loaded.
    CTqApi user;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            LPCWSTR name = t % 2 ? kPrinter : L"Second Printer";
            const TqChannelEntry* pList = nullptr;
            int nCount = base->TQGetAvailableChannel(TQ_KIND_PRINTER, name, &pList);
            CWStr id = base->TQGetDeviceID(TQ_KIND_PRINTER, name);
            // Odd threads ask for the usual printer with two channels, even ones for the second
            // printer with one. Failures are only counted here and checked by the main thread
            // after the join.
            if (nCount != (t % 2 ? 2 : 1) || !pList || id.IsEmpty()) ++failures;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(4u, Count("TQGetAvailableChannel")) << "one size query and one read per printer";
    EXPECT_EQ(4u, Count("TQGetDeviceID"));
}

TEST_F(BindingTest, SelectionTakesTheFirstEntryOfAnIdAndRefusesWhileOpen) {
    PrinterSimulatorScript script;
    // The same channel is listed twice. The search stops at the first entry with a matching id, so
    // a status request sees 0x0003, which lacks bit 0x0004, and never gets to 0x0007. A command
    // request fits the first entry.
    script.Printer(kPrinter)
        .Channel(TQ_CHANNEL_LOCAL, 0x0003)
        .Channel(TQ_CHANNEL_LOCAL, 0x0007)
        .Channel(TQ_CHANNEL_NETWORK, 0x8004);
    ASSERT_TRUE(sim.Apply(script));
    CTqApiChannel channel(TQ_KIND_PRINTER, kPrinter, 0, 0);
    EXPECT_EQ(0, channel.SelectChannel(TQ_CHANNEL_LOCAL, TQ_MODE_STATUS)) << "the first entry lacks the status bit";
    EXPECT_EQ(0u, channel.GetSelectedChannelId());
    EXPECT_EQ(0, channel.OpenChannel()) << "nothing selected";
    EXPECT_EQ(0, channel.SelectChannel(TQ_CHANNEL_HBM, TQ_MODE_STATUS));
    EXPECT_EQ(1, channel.SelectChannel(TQ_CHANNEL_LOCAL, TQ_MODE_COMMAND));
    EXPECT_EQ(1, channel.OpenChannel());
    // The results differ in meaning: 0 says that no entry fits, -1 that the selection could not be
    // tried, here because the channel is open.
    EXPECT_EQ(-1, channel.SelectChannel(TQ_CHANNEL_NETWORK, TQ_MODE_STATUS));
    EXPECT_EQ(TQ_CHANNEL_LOCAL, channel.GetSelectedChannelId()) << "a refused selection changes nothing";
    channel.CloseChannel();
    EXPECT_EQ(-1, channel.GetChannelHandle());
    EXPECT_EQ(1, channel.SelectChannel(TQ_CHANNEL_NETWORK, TQ_MODE_STATUS));
    auto close = sim.Calls("TQCloseChannel");
    ASSERT_EQ(1u, close.size());
    EXPECT_EQ(1, close[0].Number("handle"));
}

TEST_F(BindingTest, OtherKindsAndUnknownPrintersSelectNothing) {
    CTqApiChannel wrongKind(2, kPrinter, TQ_CHANNEL_LOCAL, TQ_MODE_STATUS);
    EXPECT_TRUE(wrongKind.GetName().IsEmpty());
    EXPECT_EQ(-1, wrongKind.SelectChannel(TQ_CHANNEL_LOCAL, TQ_MODE_STATUS));
    // An unknown printer has no channel list at all, so selecting gives -1 rather than the 0 of a
    // list without a fitting entry.
    CTqApiChannel unknown(TQ_KIND_PRINTER, L"Nobody", TQ_CHANNEL_LOCAL, TQ_MODE_STATUS);
    EXPECT_FALSE(unknown.IsSelected());
    EXPECT_EQ(-1, unknown.SelectChannel(TQ_CHANNEL_LOCAL, TQ_MODE_STATUS));
    EXPECT_EQ(TQ_ERR_GENERAL, base->TQOpenChannel(TQ_KIND_PRINTER, L"", TQ_CHANNEL_LOCAL));
}

TEST_F(BindingTest, EnumStatusChannelWalksTheTable) {
    // Indexes 0 to 4 give the ids in the order they are tried. From 5 on, and below zero, the
    // answer is 0, so a caller can walk up until it meets 0.
    const DWORD expected[] = {4, 0x10000005, 0x10010003, 0x10000003, 0x02000001, 0, 0};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(expected[i], CTqApiChannel::EnumStatusChannel(i)) << i;
    EXPECT_EQ(0u, CTqApiChannel::EnumStatusChannel(-1));
    EXPECT_EQ(2, StatusChannelTable[4].wReplyKind);
}

TEST_F(BindingTest, CountsAndSizesFromTheLibraryAreClampedToTheBuffer) {
    PrinterSimulatorScript script = StandardScript();
    // Only the read phase lies; the size query still gives the true size, from which the buffers
    // are made. The claimed 500 entries are therefore cut to the 16 bytes obtained, 8 per entry,
    // which is 2.
    script.Rule("TQGetAvailableChannel.read", "result 500 size 100000").Rule("TQGetDeviceID.read", "size 100000");
    ASSERT_TRUE(sim.Apply(script));
    const TqChannelEntry* pList = nullptr;
    CTqApi user;
    EXPECT_EQ(2, base->TQGetAvailableChannel(TQ_KIND_PRINTER, kPrinter, &pList)) << "16 bytes hold two entries";
    ASSERT_NE(nullptr, pList);
    EXPECT_EQ(W(kDeviceId), W(user.GetDeviceID(TQ_KIND_PRINTER, kPrinter)));
}

TEST_F(BindingTest, ChannelListSizeGivenAsTheResultIsNoList) {
    PrinterSimulatorScript script;
    script.Printer(kPrinter)
        .DeviceId(kDeviceId)
        .Channel(TQ_CHANNEL_LOCAL, 0x0007)
        .SizeAsResult("TQGetAvailableChannel");
    ASSERT_TRUE(sim.Apply(script));
    CTqApi user;
    // Starts as a non-null address that is never read through, so the null check shows that a
    // failed call clears it.
    const TqChannelEntry* pList = reinterpret_cast<const TqChannelEntry*>(&script);
    EXPECT_EQ(TQ_ERR_GENERAL, base->TQGetAvailableChannel(TQ_KIND_PRINTER, kPrinter, &pList));
    EXPECT_EQ(nullptr, pList);
    // The constructor selects at once: it must find no list rather than read one.
    CTqApiChannel channel(TQ_KIND_PRINTER, kPrinter, TQ_CHANNEL_LOCAL, TQ_MODE_STATUS);
    EXPECT_FALSE(channel.IsSelected());
    EXPECT_EQ(-1, channel.SelectChannel(TQ_CHANNEL_LOCAL, TQ_MODE_STATUS));
    EXPECT_EQ(0, channel.OpenChannel());
    // The log may hold several calls, as long as none of them went on to the read phase.
    for (const SimCall& c : sim.Calls("TQGetAvailableChannel")) EXPECT_EQ("query", c.Field("phase"));
    EXPECT_EQ(0u, Count("TQOpenChannel"));
}

TEST_F(BindingTest, HandleZeroIsNotAnOpenChannel) {
    PrinterSimulatorScript script = StandardScript();
    script.Rule("TQOpenChannel", "result 0");
    ASSERT_TRUE(sim.Apply(script));
    CTqApiChannel channel(TQ_KIND_PRINTER, kPrinter, TQ_CHANNEL_LOCAL, TQ_MODE_STATUS);
    // Zero is handed back to the caller but not kept as an open channel, so a new selection is
    // allowed and CloseChannel makes no library call.
    EXPECT_EQ(0, channel.OpenChannel());
    EXPECT_FALSE(channel.IsChannelOpen());
    EXPECT_EQ(1, channel.SelectChannel(TQ_CHANNEL_NETWORK, TQ_MODE_STATUS)) << "selection is still allowed";
    channel.CloseChannel();
    EXPECT_EQ(0u, Count("TQCloseChannel"));
}

TEST_F(BindingTest, TheLibraryIsNeverTakenFromTheCurrentFolder) {
    // Takes the simulator's folder out of the search, so the current folder set below is the only
    // place the test offers for the library.
    dllDir.reset();
    wchar_t old[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, old);
    ASSERT_TRUE(SetCurrentDirectoryW(SimulatorDir().c_str()));
    // The result is kept and checked later, so that the process-wide current folder is restored
    // first whatever the outcome.
    BOOL bEnabled = CTqApi().IsEnabled();
    SetCurrentDirectoryW(old);
    EXPECT_FALSE(bEnabled);
    EXPECT_EQ(0u, Count("load"));
}

}  // namespace
