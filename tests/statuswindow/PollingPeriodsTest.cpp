// The status window's polling periods: the driver definitions LocalMonitoringTimer and
// NetworkMonitoringTimer, their defaults and values that give no period, as the window's status
// thread polls with them on a local and on a network channel.
#include "KlvCoreFixture.h"
#include "StatusWindowFixture.h"
#include "TqApiDefs.h"

namespace swtest {
namespace {

using klvtest::DialogDriver;

struct PeriodCase {
    const char* name;
    std::optional<std::string> localTimer;    // nullopt: the sample's "5,10"; "": no definition
    std::optional<std::string> networkTimer;  // nullopt: the sample's "30"; "": no definition
    bool bNetwork;                            // the printer offers the network channel too
    int iPollSeconds;                         // the status thread's period on that channel
};

// The status thread's period and selected channel once it has polled the printer.
struct AppliedPeriod {
    int iPollSeconds = 0;
    DWORD dwChannel = 0;
    int iWatchdogSeconds = 0;
};

TEST_F(StatusWindowTest, PollingPeriodsComeFromTheDriverDefinitions) {
    const PeriodCase cases[] = {
        {"the first of two numbers", "3,9", std::nullopt, false, 3},
        {"no local definition: the resource library's period", "", std::nullopt, false, 10},
        {"zero keeps the thread's period", "0", std::nullopt, false, CDetailTqStatus::kDefaultLocalPeriod},
        {"a negative value keeps the thread's period", "-4", std::nullopt, false, CDetailTqStatus::kDefaultLocalPeriod},
        {"text without a number keeps the thread's period", "soon", std::nullopt, false,
         CDetailTqStatus::kDefaultLocalPeriod},
        {"the local channel ignores the network period", "3,9", "12", false, 3},
        {"the network value", "3,9", "12", true, 12},
        {"no network definition: 30 seconds", "3,9", "", true, 30},
        {"a network zero keeps the thread's period", "3,9", "0", true, CDetailTqStatus::kDefaultNetworkPeriod},
    };
    int iPrinter = 0;
    for (const PeriodCase& c : cases) {
        SCOPED_TRACE(c.name);
        apitest::SessionPrinter printer(L"KLV Period Printer " + std::to_wstring(++iPrinter),
                                        {.localTimer = c.localTimer, .networkTimer = c.networkTimer});
        ASSERT_TRUE(printer.Ok());
        ASSERT_NO_FATAL_FAILURE(UsePrinter(printer.Name(), printer.Driver()));
        // The network channel comes first in the status channel table: the thread takes it.
        Answer(kReady, [&](tqsim::SimulatedPrinter& p) {
            if (c.bNetwork) p.Channel(TQ_CHANNEL_NETWORK, 0x8007);
        });
        AppliedPeriod applied;
        RunWindow(
            KLV_DLGTYPE_DETAIL,
            [&](DialogDriver& d, HWND hDlg, CDetail& detail) {
                ASSERT_TRUE(WaitForStatusRounds(d, 1));
                d.OnUiThread([&] {
                    applied.iPollSeconds = detail.GetStatusThread()->GetPollSeconds();
                    applied.dwChannel = detail.GetStatusThread()->GetSelectedChannelId();
                    applied.iWatchdogSeconds = detail.GetWatchDog().GetPeriodSecond();
                });
                DialogDriver::PressButton(hDlg, IDOK);
            },
            {}, Polling());
        EXPECT_EQ(c.bNetwork ? TQ_CHANNEL_NETWORK : TQ_CHANNEL_LOCAL, applied.dwChannel);
        EXPECT_EQ(c.iPollSeconds, applied.iPollSeconds);
        EXPECT_EQ(CDetail::kWatchdogPeriod, applied.iWatchdogSeconds);
    }
}

}  // namespace
}  // namespace swtest
