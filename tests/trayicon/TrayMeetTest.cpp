// Real tray programs of one printer whose starts meet: two started at the same moment, a start
// that waited for its printer while the printer's program runs, and a start after one that died
// in its claim.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

#include "CTrayCmdInfo.h"
#include "Owners.h"
#include "PrinterFixture.h"
#include "SharedPrinterMap.h"
#include "TrayProcessSupport.h"
#include "TrayTestSupport.h"

using namespace traytest;

namespace {

constexpr wchar_t kMeetPrinter[] = L"KLV Tray Meet";
constexpr wchar_t kMeetStart[] = L"/P \"KLV Tray Meet\"";
// The program asks again for an unavailable printer after 30 s; a bound well beyond it.
constexpr DWORD kRetryBoundMs = 60000;

class TrayMeet : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(klvprinters::InstallSampleDriver()); }
    void SetUp() override { ASSERT_TRUE(m_printer.Ok()); }

    klvprinters::ScopedTestPrinter m_printer{kMeetPrinter};
};

}  // namespace

// The printer's program runs, recorded in the driver's map. A logon start made while the spooler
// does not answer for it claims the default map and waits for the printer; when the printer
// answers (at the start's next question, after the real retry period), the start learns the
// driver, finds the printer's program in the driver's map, hands over and ends without an icon.
TEST_F(TrayMeet, AStartThatWaitedForThePrinterFindsItsProgramInTheDriversMap) {
    const TrayLog log;
    TrayProcess first(kMeetStart);
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(log.WaitForLine(first, "MainFrame.StartUp() : Result : 1")) << log.Text();

    CTrayCmdInfo logon;
    ASSERT_TRUE(logon.Build(kMeetPrinter, L"Ne02:", L"KSI-100"));
    const std::wstring logonFile = std::wstring(logon.m_szTempFolder) + std::wstring(logon.m_szFileName);
    const SpoolerNotReady spooler;
    TrayProcess waiting(CommandFileSwitches(logon, true));
    ASSERT_TRUE(waiting.Started());
    ASSERT_TRUE(log.WaitsForThePrinter(waiting)) << log.Text();
    spooler.Answer();
    EXPECT_TRUE(waiting.Ended(kRetryBoundMs)) << "it hands over once the printer answers";
    EXPECT_FALSE(log.Has(waiting, "CMainFrame::AddExMenu")) << "it made no icon and menu";
    EXPECT_FALSE(first.Ended(0));
    EXPECT_TRUE(StartRemove(kMeetPrinter));
    EXPECT_TRUE(first.Ended()) << "/R ends the printer's program";
    DeleteFileW(logonFile.c_str());
}

// A start that died in its claim, holding the lock (its mutex abandoned, its placeholder left in
// the driver's map): the next start takes the lock and the slot over and runs, a start after it
// finds it, and /R ends it.
TEST_F(TrayMeet, AStartThatDiedInItsClaimLeavesTheSlotToTheNext) {
    const CScopedHandle map(CreatePrinterMap(L"KLVSampleMap"));
    ASSERT_TRUE(map.IsValid());
    const CScopedHandle lock(CreateMutexW(nullptr, FALSE, kTraySlotLockName));
    ASSERT_TRUE(lock.IsValid());
    std::thread([&] {
        HWND hOther = nullptr;
        if (WaitForSingleObject(lock.Get(), 5000) == WAIT_OBJECT_0)
            CheckMapPrinterTray(map.Get(), kMeetPrinter, &hOther);
    }).join();
    ASSERT_EQ(FindMapPrinterTray(L"KLVSampleMap", kMeetPrinter), nullptr) << "only the placeholder";

    const TrayLog log;
    TrayProcess program(kMeetStart);
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(log.WaitForLine(program, "StartUp() : Result")) << log.Text();
    EXPECT_TRUE(log.Has(program, "MainFrame.StartUp() : Result : 1")) << log.Text();
    EXPECT_FALSE(log.Has(program, "tray slot lock not had")) << "an abandoned lock is taken";
    EXPECT_TRUE(
        WaitFor([&] { return FindMapPrinterTray(L"KLVSampleMap", kMeetPrinter) == TrayWindowOf(program.Id()); }));

    TrayProcess twin(kMeetStart);
    ASSERT_TRUE(twin.Started());
    EXPECT_TRUE(twin.Ended()) << "the program holds the printer";
    EXPECT_TRUE(StartRemove(kMeetPrinter));
    EXPECT_TRUE(program.Ended()) << "/R ends it";
}

namespace {

// The 20 rounds below, in three parts run side by side (one a shard): the first round of each.
constexpr int kRounds = 20;
constexpr int kRoundsPerPart = 7;

class TrayMeetRounds : public TrayMeet, public ::testing::WithParamInterface<int> {};

}  // namespace

// Each round starts two programs of the printer at the same moment: one hands over and ends, the
// other one runs, recorded in the map, so that one /R ends it.
TEST_P(TrayMeetRounds, TwoStartsAtTheSameMomentLeaveOneProgramThatOneRemoveEnds) {
    const int last = std::min(GetParam() + kRoundsPerPart, kRounds);
    for (int round = GetParam(); round < last && !HasFailure(); ++round) {
        SCOPED_TRACE(round);
        const TrayProcess first(kMeetStart, true), second(kMeetStart, true);
        ASSERT_TRUE(first.Started() && second.Started());
        first.Resume();
        second.Resume();
        const HANDLE both[] = {first.Process(), second.Process()};
        const DWORD dwEnded = WaitForMultipleObjects(2, both, FALSE, 15000);
        ASSERT_LT(dwEnded, WAIT_OBJECT_0 + 2) << "one of the two hands over and ends";
        const TrayProcess& remaining = dwEnded == WAIT_OBJECT_0 ? second : first;
        EXPECT_FALSE(remaining.Ended(0)) << "the other one runs";
        EXPECT_TRUE(StartRemove(kMeetPrinter));
        EXPECT_TRUE(remaining.Ended()) << "one /R ends the program that remains";
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, TrayMeetRounds, ::testing::Range(0, kRounds, kRoundsPerPart));
