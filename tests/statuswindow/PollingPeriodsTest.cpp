// The status window's polling periods: the driver definitions LocalMonitoringTimer and
// NetworkMonitoringTimer, their defaults and values that give no period, as the window's status
// thread polls with them on a local and on a network channel, and every second while the status
// service prints for the printer.
#include <optional>

#include "KlvCoreFixture.h"
#include "ServiceMapFixture.h"
#include "StatusWindowFixture.h"
#include "TqApiDefs.h"

namespace swtest {
namespace {

using klvtest::DialogDriver;

// What the status thread polls: the printer on its local or its network channel (the network
// channel comes first in the status channel table), or the reply that the status service
// stores while it prints.
enum class PollSource { LocalChannel, NetworkChannel, ServicePrinting };

struct PeriodCase {
    const char* name;
    std::optional<std::string> localTimer;    // nullopt: the sample's "5,10"; "": no definition
    std::optional<std::string> networkTimer;  // nullopt: the sample's "30"; "": no definition
    PollSource source;
    int iPollSeconds;  // the status thread's period then
};

// The status thread's period and selected channel once it has polled.
struct AppliedPeriod {
    int iPollSeconds = 0;
    DWORD dwChannel = 0;
    BOOL bPrinting = FALSE;
    int iWatchdogSeconds = 0;
};

TEST_F(StatusWindowTest, PollingPeriodsComeFromTheDriverDefinitions) {
    using enum PollSource;
    const PeriodCase cases[] = {
        {"the first of two numbers", "3,9", std::nullopt, LocalChannel, 3},
        {"no local definition: the resource library's period", "", std::nullopt, LocalChannel, 10},
        {"zero keeps the thread's period", "0", std::nullopt, LocalChannel, CDetailTqStatus::kDefaultLocalPeriod},
        {"a negative value keeps the thread's period", "-4", std::nullopt, LocalChannel,
         CDetailTqStatus::kDefaultLocalPeriod},
        {"text without a number keeps the thread's period", "soon", std::nullopt, LocalChannel,
         CDetailTqStatus::kDefaultLocalPeriod},
        {"the local channel ignores the network period", "3,9", "12", LocalChannel, 3},
        {"the network value", "3,9", "12", NetworkChannel, 12},
        {"no network definition: 30 seconds", "3,9", "", NetworkChannel, 30},
        {"a network zero keeps the thread's period", "3,9", "0", NetworkChannel,
         CDetailTqStatus::kDefaultNetworkPeriod},
        {"every second while the status service prints", "3,9", "12", ServicePrinting, 1},
    };
    int iPrinter = 0;
    for (const PeriodCase& c : cases) {
        SCOPED_TRACE(c.name);
        apitest::SessionPrinter printer(L"KLV Period Printer " + std::to_wstring(++iPrinter),
                                        {.localTimer = c.localTimer, .networkTimer = c.networkTimer});
        ASSERT_TRUE(printer.Ok());
        ASSERT_NO_FATAL_FAILURE(UsePrinter(printer.Name(), printer.Driver()));
        Answer(kReady, [&](tqsim::SimulatedPrinter& p) {
            if (c.source == NetworkChannel) p.Channel(TQ_CHANNEL_NETWORK, 0x8007);
        });
        std::optional<klvtest::ScopedServiceMap> service;
        if (c.source == ServicePrinting) service.emplace((L"Z_KSRV_" + printer.Name()).c_str());
        AppliedPeriod applied;
        RunWindow(
            KLV_DLGTYPE_DETAIL,
            [&](DialogDriver& d, HWND hDlg, CDetail& detail) {
                // The printer is not asked while the service prints: the thread's probe is awaited.
                auto printing = [&] {
                    BOOL bPrinting = FALSE;
                    d.OnUiThread([&] {
                        if (const CDetailTqStatus* pThread = detail.GetStatusThread())
                            bPrinting = pThread->IsPrinting();
                    });
                    return bPrinting != FALSE;
                };
                ASSERT_TRUE(c.source == ServicePrinting ? PumpUntil(printing, 8000) : WaitForStatusRounds(d, 1));
                d.OnUiThread([&] {
                    const CDetailTqStatus* pThread = detail.GetStatusThread();
                    applied.iPollSeconds = pThread->GetPollSeconds();
                    applied.dwChannel = pThread->GetSelectedChannelId();
                    applied.bPrinting = pThread->IsPrinting();
                    applied.iWatchdogSeconds = detail.GetWatchDog().GetPeriodSecond();
                });
                DialogDriver::PressButton(hDlg, IDOK);
            },
            {}, Polling());
        if (c.source != ServicePrinting) {
            EXPECT_EQ(c.source == NetworkChannel ? TQ_CHANNEL_NETWORK : TQ_CHANNEL_LOCAL, applied.dwChannel);
        }
        EXPECT_EQ(c.source == ServicePrinting, applied.bPrinting != FALSE);
        EXPECT_EQ(c.iPollSeconds, applied.iPollSeconds);
        EXPECT_EQ(CDetail::kWatchdogPeriod, applied.iWatchdogSeconds);
    }
}

}  // namespace
}  // namespace swtest
