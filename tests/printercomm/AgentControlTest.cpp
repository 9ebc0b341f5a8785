// The status agent: whether it allows monitoring by library generation, whether the request
// router is shared, and the agent-control library driven at once and on the worker thread.
#include <gtest/gtest.h>

#include <optional>

#include "AgentFixture.h"
#include "CCheckBid.h"
#include "CWardelControl.h"
#include "MessagePump.h"
#include "TestSupport.h"

using klvagent::AgentDriverSpec;
using klvagent::ScopedAgentPrinter;
using klvagent::ScopedAgentStore;

namespace {

// Exercises two decisions, whether monitoring is allowed and whether the router is shared, and
// then the control library behind the first of them. A store shared with that library holds the
// agent's state, dictates the results of its entry points and lists the calls made. Most tests
// install a printer whose driver names the library, load the control from the driver and printer
// names, send requests and compare the store's calls and state. The printer has to exist before
// the load, and the results have to be set before the request that meets them.
constexpr wchar_t kRouterKey[] = L"Software\\Zorva\\TQPrinter\\TQRequestRouter";
constexpr wchar_t kTqPrinterKey[] = L"Software\\Zorva\\TQPrinter";
constexpr wchar_t kTqPrinter4Key[] = L"Software\\Zorva\\TQPrinter4";

// A message-only window that keeps the last message of one number sent to it.
class ReplyWindow {
public:
    explicit ReplyWindow(UINT uMsg) : m_uMsg(uMsg) {
        // A message-only window is never shown; the stock STATIC class spares registering one. It
        // belongs to the creating thread, so replies posted to it land in that thread's queue.
        m_hWnd = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    }
    ~ReplyWindow() { DestroyWindow(m_hWnd); }
    HWND Get() const { return m_hWnd; }
    // Takes the reply off this thread's queue once it arrives (at most five seconds).
    std::optional<MSG> Wait() const {
        MSG msg;
        // The condition itself removes the message, limited to this window and number. If the pump
        // dispatched it instead, the STATIC procedure would swallow it and the wait would run out.
        if (!PumpUntil([&] { return PeekMessageW(&msg, m_hWnd, m_uMsg, m_uMsg, PM_REMOVE) != FALSE; }, 5000,
                       PostedMessages::Leave))
            return std::nullopt;
        return msg;
    }

private:
    UINT m_uMsg;
    HWND m_hWnd;
};

// Each test gets its own fixture object, and with it its own store.
class AgentControlTest : public ::testing::Test {
protected:
    ScopedAgentStore store;
};

// The accepted names are TQP and exactly two digits: TQP1 has one, TQP012 three, and TQPA1 a
// letter. The data must be the whole word SHARE in either case, so SHARED fails.
TEST_F(AgentControlTest, RequestRouterSharedByValueNameAndData) {
    EXPECT_FALSE(CCheckBid::IsRequestRouterShared());  // no key
    struct Case {
        const wchar_t* name;
        std::wstring data;
        bool bShared;
    };
    const Case cases[] = {
        {L"TQP01", L"share", true},   {L"TQP99", L"SHARE", true},  {L"TQPA1", L"SHARE", false},
        {L"TQP012", L"SHARE", false}, {L"TQP1", L"SHARE", false},  {L"TQP02", L"SHARED", false},
        {L"XQP02", L"SHARE", false},  {L"TQP03", L"LOCAL", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case; a TQP01 left from the first would turn the later refusals into
        // matches.
        klvtest::ScopedTestKey router(kRouterKey, HKEY_LOCAL_MACHINE);
        router.SetString(c.name, c.data);
        EXPECT_EQ(c.bShared, CCheckBid::IsRequestRouterShared() != FALSE);
    }
}

TEST_F(AgentControlTest, RouterValuesAreReadWithinTheirSize) {
    klvtest::ScopedTestKey router(kRouterKey, HKEY_LOCAL_MACHINE);
    // Names too long for the enumeration come first and are passed over.
    router.SetString(L"AVeryLongValueNameIndeed", L"SHARE");
    // "SHARE" without a terminator is found; 64 bytes of letters without one are not read past.
    router.SetBinary(L"TQP01", L"SHARE", 10, REG_SZ);
    EXPECT_TRUE(CCheckBid::IsRequestRouterShared());
    // From here only the overlong name still carries SHARE, so the FALSE below also proves that
    // this name does not count.
    router.SetString(L"TQP01", L"LOCAL");
    const std::wstring full(32, L'S');
    // 32 letters at two bytes each make the 64 bytes, again without a terminator.
    router.SetBinary(L"TQP02", full.data(), 64, REG_SZ);
    EXPECT_FALSE(CCheckBid::IsRequestRouterShared());
}

// Each generation looks at its own key: the first only at whether Wardel exists, the second at
// AllowMonitoring under Wardel2, the fourth at the one under Wardel4. A missing value counts as a
// refusal, and the third is refused even with both values at 1.
TEST_F(AgentControlTest, MonitoringAllowedByGeneration) {
    struct Case {
        int nGeneration;
        bool bWardelKey;
        std::optional<DWORD> wardel2, wardel4;
        bool bAllowed;
    };
    const Case cases[] = {
        {1, true, std::nullopt, std::nullopt, true},
        {1, false, 1, 1, false},
        {2, true, 1, std::nullopt, true},
        {2, true, 0, 1, false},
        {2, true, std::nullopt, 1, false},
        {3, true, 1, 1, false},
        {4, false, std::nullopt, 1, true},
        {4, true, 1, 0, false},
        {4, true, 1, std::nullopt, false},
    };
    // Without the agent-control library, the fourth generation reads the Wardel4 key.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nGeneration);
        ScopedAgentPrinter printer(L"Agent Generation", {.nGeneration = c.nGeneration, .bControlDll = false});
        ASSERT_TRUE(printer.Ok());
        klvtest::ScopedTestKey tqPrinter(kTqPrinterKey, HKEY_LOCAL_MACHINE),
            tqPrinter4(kTqPrinter4Key, HKEY_LOCAL_MACHINE);
        std::optional<klvtest::ScopedTestKey> wardel;
        // Created only on demand, because for the first generation the mere presence of this key
        // decides.
        if (c.bWardelKey) wardel.emplace(std::wstring(kTqPrinterKey) + L"\\Wardel", HKEY_LOCAL_MACHINE);
        // These two keys exist in every case; an empty optional therefore means a missing value,
        // not a missing key.
        klvtest::ScopedTestKey wardel2(std::wstring(kTqPrinterKey) + L"\\Wardel2", HKEY_LOCAL_MACHINE);
        klvtest::ScopedTestKey wardel4(std::wstring(kTqPrinter4Key) + L"\\Wardel4", HKEY_LOCAL_MACHINE);
        if (c.wardel2) wardel2.SetDword(L"AllowMonitoring", *c.wardel2);
        if (c.wardel4) wardel4.SetDword(L"AllowMonitoring", *c.wardel4);
        CCheckBid bid(printer.Driver().c_str(), printer.Printer().c_str());
        // Stops here if the driver is taken for another generation, since the answer below would
        // then prove nothing.
        ASSERT_EQ(c.nGeneration, bid.GetGeneration());
        EXPECT_EQ(c.bAllowed, bid.IsMonitoringAllowed() != FALSE);
    }
    EXPECT_TRUE(store.Calls().empty());
}

TEST_F(AgentControlTest, FourthGenerationAsksTheControlLibraryFirst) {
    ScopedAgentPrinter printer(L"Agent Check", {});
    ASSERT_TRUE(printer.Ok());
    klvtest::ScopedTestKey wardel4(std::wstring(kTqPrinter4Key) + L"\\Wardel4", HKEY_LOCAL_MACHINE);
    wardel4.SetDword(L"AllowMonitoring", 1);
    CCheckBid bid(printer.Driver().c_str(), printer.Printer().c_str());
    // The registry value is 1 at this point, so the refusal can only come from the library.
    EXPECT_FALSE(bid.IsMonitoringAllowed());  // not installed: state 0
    for (DWORD dwState : {1u, 2u}) {
        store.SetState(printer.Printer(), dwState);
        EXPECT_TRUE(bid.IsMonitoringAllowed()) << dwState;
    }
    // The state is still 2 from the loop, and it outweighs the registry's 0.
    wardel4.SetDword(L"AllowMonitoring", 0);
    EXPECT_TRUE(bid.IsMonitoringAllowed());
    store.SetState(printer.Printer(), 0);
    EXPECT_FALSE(bid.IsMonitoringAllowed());
    const auto calls = store.Calls();
    // One question before the loop, two in it and two after it: each asks the library afresh, so
    // no answer is kept between calls.
    ASSERT_EQ(5u, calls.size());
    EXPECT_EQ(L"CheckWardel", calls[0].entry);
    EXPECT_EQ(printer.Printer(), calls[0].printer);
}

TEST_F(AgentControlTest, LibraryIsUsableOnlyWhenTheDriverNamesAWholeOne) {
    struct Case {
        const char* label;
        AgentDriverSpec spec;
        bool bUsable;
    };
    // The last path has 3 + 300 + 4 = 307 characters, more than the 260 of MAX_PATH.
    const Case cases[] = {
        {"named", {}, true},
        {"no type", {.wardelType = std::nullopt}, false},
        {"type 0", {.wardelType = 0}, false},
        {"type 2", {.wardelType = 2}, false},
        {"no library", {.bControlDll = false}, false},
        {"missing file", {.controlDll = "C:\\nowhere\\zvwdctl.dll"}, false},
        {"relative path", {.controlDll = "KLVSMPL\\zvwdctl.dll"}, false},
        {"path too long", {.controlDll = "C:\\" + std::string(300, 'x') + ".dll"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScopedAgentPrinter printer(L"Agent Load", c.spec);
        ASSERT_TRUE(printer.Ok());
        CWardelControl control;
        EXPECT_EQ(c.bUsable, control.Load(printer.Driver().c_str(), printer.Printer().c_str()) != FALSE);
        // Without a reply window both run at once: Request answers 1 for having run, Execute gives
        // the library's own result, 0 here. After a failed load both return -1.
        EXPECT_EQ(c.bUsable ? 1 : -1, control.Request(CWardelControl::kRequestInstall, nullptr, 0));
        EXPECT_EQ(c.bUsable ? 0 : -1, control.Execute(CWardelControl::kRequestUninstall, nullptr, 0));
    }
    ScopedAgentPrinter printer(L"Agent Load", {});
    CWardelControl control;
    // The driver is a usable one here, so the empty name alone causes each refusal.
    EXPECT_FALSE(control.Load(printer.Driver().c_str(), L""));
    EXPECT_FALSE(control.Load(L"", printer.Printer().c_str()));
}

// The driver names a library from the sample installation that lacks the agent entry points.
// Binding is all or nothing, and Install then answers -1 as it does with no library.
TEST_F(AgentControlTest, LibraryWithoutEveryEntryPointIsNotBound) {
    const std::wstring install = klvprinters::SampleInstallDir();
    const std::string utility = std::string(install.begin(), install.end()) + "\\KLVUTIL.dll";
    ScopedAgentPrinter printer(L"Agent Partial", {.controlDll = utility});
    ASSERT_TRUE(printer.Ok());
    CWardelControl control;
    EXPECT_FALSE(control.Load(printer.Driver().c_str(), printer.Printer().c_str()));
    EXPECT_EQ(-1, control.Install());
}

TEST_F(AgentControlTest, RequestsWithoutReplyRunAtOnceOnTheCallersThread) {
    ScopedAgentPrinter printer(L"Agent At Once", {});
    ASSERT_TRUE(printer.Ok());
    CWardelControl control;
    ASSERT_TRUE(control.Load(printer.Driver().c_str(), printer.Printer().c_str()));
    // The 7 must not surface: the requests below return 1 whatever the install result is.
    store.SetResult(L"InstallResult", 7);
    ReplyWindow reply(WM_AGENTCONTROLMESSAGE);
    // A reply needs both a window and a message number; this request lacks the first and the next
    // lacks the second, so neither goes to the worker.
    EXPECT_EQ(1, control.Request(CWardelControl::kRequestInstall, nullptr, WM_AGENTCONTROLMESSAGE));
    EXPECT_EQ(1, control.Request(CWardelControl::kRequestInstallAndStart, reply.Get(), 0));
    EXPECT_EQ(std::optional<DWORD>(1), store.State(printer.Printer()));
    // The first entry is the plain install; the other three are the steps of install-and-start.
    EXPECT_EQ(L"InstallWardel InstallWardel CheckWardel StartWardel", store.Entries());
    for (const auto& call : store.Calls()) EXPECT_EQ(GetCurrentThreadId(), call.dwThreadId) << call.entry;
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, reply.Get(), WM_AGENTCONTROLMESSAGE, WM_AGENTCONTROLMESSAGE, PM_REMOVE));
}

// Install-and-start goes on to the start only when the check finds state 0. With state 1 or 2 it
// stops after the check and reports 0; otherwise it reports the start's result, 9. An unknown type
// calls nothing, yet still replies with 0.
TEST_F(AgentControlTest, RequestsOnTheWorkerReplyWithTypeAndResult) {
    struct Case {
        const char* label;
        int nType;
        std::optional<DWORD> stateBefore;
        const wchar_t* entries;
        LPARAM lResult;
        std::optional<DWORD> stateAfter;
    };
    // Results: install 7 (never reported), check 0, start 9, uninstall 4.
    const Case cases[] = {
        {"install", 1, std::nullopt, L"InstallWardel", 0, 0},
        {"start a stopped agent", 2, 0, L"InstallWardel CheckWardel StartWardel", 9, 1},
        {"start a new agent", 2, std::nullopt, L"InstallWardel CheckWardel StartWardel", 9, 1},
        {"agent runs already", 2, 1, L"InstallWardel CheckWardel", 0, 1},
        {"agent allows already", 2, 2, L"InstallWardel CheckWardel", 0, 2},
        {"uninstall", 3, 1, L"UninstallWardel", 4, std::nullopt},
        {"other type", 5, 1, L"", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Used in place of the fixture's store, so that calls and states of earlier cases do not
        // count.
        ScopedAgentStore caseStore;
        caseStore.SetResult(L"InstallResult", 7);
        caseStore.SetResult(L"StartResult", 9);
        caseStore.SetResult(L"UninstallResult", 4);
        ScopedAgentPrinter printer(L"Agent Worker", {});
        ASSERT_TRUE(printer.Ok());
        // Left unset for the cases of an agent that was never installed.
        if (c.stateBefore) caseStore.SetState(printer.Printer(), *c.stateBefore);
        CWardelControl control;
        ASSERT_TRUE(control.Load(printer.Driver().c_str(), printer.Printer().c_str()));
        ReplyWindow reply(WM_AGENTCONTROLMESSAGE);
        // 0 means handed to the worker; the outcome comes only with the message.
        EXPECT_EQ(0, control.Request(c.nType, reply.Get(), WM_AGENTCONTROLMESSAGE));
        const std::optional<MSG> msg = reply.Wait();
        ASSERT_TRUE(msg);
        EXPECT_EQ(static_cast<WPARAM>(c.nType), msg->wParam);
        EXPECT_EQ(c.lResult, msg->lParam);
        EXPECT_EQ(c.entries, caseStore.Entries());
        // Read after the reply has arrived, when the worker's calls for this request are recorded.
        for (const auto& call : caseStore.Calls()) {
            EXPECT_NE(GetCurrentThreadId(), call.dwThreadId) << call.entry;
            EXPECT_EQ(printer.Printer(), call.printer);
        }
        if (c.nType == 2 && c.lResult == 9) {
            ASSERT_EQ(3u, caseStore.Calls().size());
            EXPECT_EQ(std::optional<int>(1), caseStore.Calls()[2].state);  // started with mode 1
        }
        EXPECT_EQ(c.stateAfter, caseStore.State(printer.Printer()));
    }
}

// The install result is ignored, but a failed check ends the sequence: no start follows, and
// Execute returns 0 rather than the check's 3.
TEST_F(AgentControlTest, FailedCheckStartsNothing) {
    ScopedAgentPrinter printer(L"Agent Check Fails", {});
    ASSERT_TRUE(printer.Ok());
    store.SetResult(L"CheckResult", 3);
    CWardelControl control;
    ASSERT_TRUE(control.Load(printer.Driver().c_str(), printer.Printer().c_str()));
    EXPECT_EQ(0, control.Execute(CWardelControl::kRequestInstallAndStart, nullptr, 0));
    EXPECT_EQ(L"InstallWardel CheckWardel", store.Entries());
    // An arbitrary mark that no check would give; a failed check must leave the caller's variable
    // as it was.
    int nState = -5;
    EXPECT_EQ(3, control.Check(&nState));
    EXPECT_EQ(-5, nState);
}

TEST_F(AgentControlTest, ANewRequestWaitsForThePreviousOne) {
    ScopedAgentPrinter printer(L"Agent Twice", {});
    ASSERT_TRUE(printer.Ok());
    CWardelControl control;
    ASSERT_TRUE(control.Load(printer.Driver().c_str(), printer.Printer().c_str()));
    ReplyWindow reply(WM_AGENTCONTROLMESSAGE);
    EXPECT_EQ(0, control.Request(CWardelControl::kRequestInstallAndStart, reply.Get(), WM_AGENTCONTROLMESSAGE));
    // Sent without waiting for the first reply, so the first request may still be running.
    EXPECT_EQ(0, control.Request(CWardelControl::kRequestUninstall, reply.Get(), WM_AGENTCONTROLMESSAGE));
    // The declarations are evaluated from left to right and posted messages keep their order, so
    // the first reply is the install's.
    const std::optional<MSG> first = reply.Wait(), second = reply.Wait();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(2u, first->wParam);
    EXPECT_EQ(3u, second->wParam);
    EXPECT_EQ(L"InstallWardel CheckWardel StartWardel UninstallWardel", store.Entries());
    // Uninstall ran last and removed the state; in the reverse order the start would have left a
    // 1.
    EXPECT_FALSE(store.State(printer.Printer()));
}

}  // namespace
