// Real tray programs of one printer started two at the same moment, round after round.
#include <gtest/gtest.h>

#include <algorithm>

#include "PrinterFixture.h"
#include "TrayProcessSupport.h"

using namespace traytest;

namespace {

constexpr wchar_t kRoundsPrinter[] = L"KLV Tray Rounds";
constexpr wchar_t kRoundsStart[] = L"/P \"KLV Tray Rounds\"";
// The 20 rounds, in three parts run side by side (one a shard): the first round of each.
constexpr int kRounds = 20;
constexpr int kRoundsPerPart = 7;

class TrayRounds : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(klvprinters::InstallSampleDriver()); }
    void SetUp() override { ASSERT_TRUE(m_printer.Ok()); }

    klvprinters::ScopedTestPrinter m_printer{kRoundsPrinter};
};

}  // namespace

// Each round starts two programs of the printer at the same moment: one hands over and ends, the
// other one runs, recorded in the map, so that one /R ends it.
TEST_P(TrayRounds, TwoStartsAtTheSameMomentLeaveOneProgramThatOneRemoveEnds) {
    const int last = std::min(GetParam() + kRoundsPerPart, kRounds);
    for (int round = GetParam(); round < last && !HasFailure(); ++round) {
        SCOPED_TRACE(round);
        const TrayLog log;
        const TrayProcess first(kRoundsStart, true), second(kRoundsStart, true);
        ASSERT_TRUE(first.Started() && second.Started());
        first.Resume();
        second.Resume();
        const HANDLE both[] = {first.Process(), second.Process()};
        const DWORD dwEnded = WaitForMultipleObjects(2, both, FALSE, 15000);
        ASSERT_LT(dwEnded, WAIT_OBJECT_0 + 2) << "one of the two hands over and ends";
        const TrayProcess& remaining = dwEnded == WAIT_OBJECT_0 ? second : first;
        EXPECT_TRUE((dwEnded == WAIT_OBJECT_0 ? first : second).EndedCleanly(log, 0));
        EXPECT_FALSE(remaining.Ended(0)) << "the other one runs";
        EXPECT_TRUE(StartRemove(kRoundsPrinter, log));
        EXPECT_TRUE(remaining.EndedCleanly(log)) << "one /R ends the program that remains";
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, TrayRounds, ::testing::Range(0, kRounds, kRoundsPerPart));
