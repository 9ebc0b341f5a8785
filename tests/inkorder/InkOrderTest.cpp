// The ink-order reminder's definitions, its values in the monitoring key and the start of the
// driver's ink-order program with its command file.
#include <gtest/gtest.h>

#include "CInkOrder.h"
#include "CInkOrderReminder.h"
#include "ImportCounter.h"
#include "InkOrderFixture.h"
#include "MessagePump.h"
#include "ModuleState.h"
#include "PrinterInfoTestSupport.h"

using namespace inktest;
using klvtest::ReadUserDword;

namespace {

constexpr wchar_t kProgram[] = L"klvorder.EXE";

class InkOrder : public InkOrderPrinter {
protected:
    // The command file the sample printer's ink-order program gets for a mode and the per-ink
    // values of lines 7 to 9.
    std::wstring ExpectedText(const std::wstring& mode, const std::wstring& remains, const std::wstring& orders,
                              const std::wstring& codes) const {
        return L" /A\n /T \"" + mode + L"\"\n /P \"" + Printer() + L"\"\n /D \"" + kDriver + L"\"\n /M \"" + kModel +
               L"\"\n /O \"" + Port() + L"\"\n/L \"" + remains + L"\"\n/N \"" + orders + L"\"\n/IC \"" + codes +
               L"\"\n";
    }
    const PrinterStatusData m_threeInks = StatusWithInks({{45, 1}, {8, 3}, {100, 6}});
};

TEST_F(InkOrder, ReadsTheDriverDefinitions) {
    CInkOrder order;
    EXPECT_TRUE(order.IsInkTankTypeKnown());
    EXPECT_EQ(std::wstring(order.GetInkTankType()), L"1");
    EXPECT_EQ(std::wstring(order.GetProgramPath()), InstallFile(kProgram));
    EXPECT_EQ(order.GetBorderLines(), kDefaultBorderLines);
}

// Each start writes the byte-exact command file; the mode follows the position of the border
// the level equals (the last equal one), whatever numbers the borders hold.
TEST_F(InkOrder, StartsTheProgramWithTheCommandFileOfEachMode) {
    struct Case {
        const wchar_t* borderLine;  // nullptr: no IO_URL key
        int level;
        const wchar_t* mode;
    };
    const Case cases[] = {
        {nullptr, 20, L"AUTO20"},  // default borders
        {L"30,15,5,0", 15, L"AUTO10"},
        {L"20,10", 10, L"AUTO00"},  // borders 20, 10, 10, 10
        {nullptr, 7, L""},          // no border equals the level
    };
    size_t started = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        std::unique_ptr<ScopedIoUrlKey> key;
        if (c.borderLine) {
            key = std::make_unique<ScopedIoUrlKey>();
            key->SetString(L"BorderLine", c.borderLine);
        }
        CInkOrder order;
        ASSERT_EQ(order.CallInkOrder(m_threeInks, c.level), 1);
        auto records = m_records.WaitFor(kProgram, ++started);
        ASSERT_EQ(records.size(), started);
        // The newest record is the one whose file text carries this mode.
        const std::wstring text = ExpectedText(c.mode, L"2D0864", L"010205", L"010306");
        bool found = false;
        for (const auto& record : records) {
            if (klvtest::CommandFileText(record.commandFile) == text) {
                ExpectStarted(record, InstallFile(kProgram), text);
                found = true;
            }
        }
        EXPECT_TRUE(found);
    }
}

TEST_F(InkOrder, ModesFollowTheDefaultBorders) {
    CInkOrder order;
    EXPECT_EQ(std::wstring(order.ModeOfLevel(20)), L"AUTO20");
    EXPECT_EQ(std::wstring(order.ModeOfLevel(10)), L"AUTO10");
    EXPECT_EQ(std::wstring(order.ModeOfLevel(5)), L"AUTO05");
    EXPECT_EQ(std::wstring(order.ModeOfLevel(0)), L"AUTO00");
    EXPECT_EQ(std::wstring(order.ModeOfLevel(100)), L"");
}

TEST_F(InkOrder, PerInkLinesListAtMostSixInks) {
    PrinterStatusData eight = StatusWithInks({{1, 1}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 1}, {8, 3}});
    std::wstring text(CInkOrder::BuildCommandText(eight, L"AUTO05"));
    EXPECT_EQ(text, ExpectedText(L"AUTO05", L"010203040506", L"010203040506", L"010304050607"));

    PrinterStatusData none = StatusWithInks({});
    EXPECT_EQ(std::wstring(CInkOrder::BuildCommandText(none, L"")), ExpectedText(L"", L"", L"", L""));

    // An unknown cartridge code gives order number 00; special remains stay hexadecimal.
    PrinterStatusData odd = StatusWithInks({{255, 9}, {253, 12}});
    EXPECT_EQ(std::wstring(CInkOrder::BuildCommandText(odd, L"")), ExpectedText(L"", L"FFFD", L"0000", L"0912"));
}

// The program's mutex for this printer holds the reminder off while its window is open; the same
// program for another printer does not.
TEST_F(InkOrder, TheRunningProgramsMutexVetoesThisPrinterOnly) {
    CInkOrder order;
    EXPECT_EQ(order.CheckPopupState(m_monitorKey.Path().c_str()), 0);
    klvtest::RecorderMutexHold hold(L"/P " + KeyTail() + L"/M " + kProgram);
    ASSERT_EQ(order.CallInkOrder(m_threeInks, 20), 1);
    ASSERT_EQ(m_records.WaitFor(kProgram, 1).size(), 1u);
    EXPECT_EQ(order.CheckPopupState(m_monitorKey.Path().c_str()), 1);
    EXPECT_EQ(order.CheckPopupState(L"Software\\Zorva\\KLV3\\KLVData\\ZVLTarget\\P0000000000000099"), 0);

    hold.Release();
    PumpUntil([&] { return order.CheckPopupState(m_monitorKey.Path().c_str()) != 1; }, 15000);
    EXPECT_EQ(order.CheckPopupState(m_monitorKey.Path().c_str()), 0);
}

TEST_F(InkOrder, InitOrderLevelsFillsOnlyAbsentLevels) {
    m_monitorKey.SetDword(L"InkOrderLevel_3", 10);
    CInkOrder order;
    EXPECT_EQ(order.InitOrderLevels(m_monitorKey.Path().c_str()), 1);
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(ReadUserDword(m_monitorKey.Path(), (L"InkOrderLevel_" + std::to_wstring(i)).c_str()),
                  i == 3 ? 10u : 20u);
    }
    EXPECT_EQ(order.InitOrderLevels(L"Software\\KLVTest\\NoSuchKey"), 0);
}

TEST_F(InkOrder, InitOrderLevelsUsesTheDriversFirstBorder) {
    ScopedIoUrlKey key;
    key.SetString(L"BorderLine", L"30,15,5,0");
    CInkOrder order;
    EXPECT_EQ(order.InitOrderLevels(m_monitorKey.Path().c_str()), 1);
    EXPECT_EQ(ReadUserDword(m_monitorKey.Path(), L"InkOrderLevel_1"), 30u);
}

TEST_F(InkOrder, SetDisableStateAllowsTheReminderAgain) {
    m_monitorKey.SetDword(L"InkOrderDisable", 1);
    CInkOrder order;
    order.SetDisableState(m_monitorKey.Path().c_str());
    EXPECT_EQ(ReadUserDword(m_monitorKey.Path(), L"InkOrderDisable"), 0u);
}

// A driver without InkTankType has no reminder: nothing starts and nothing is written; a driver
// without DepExe has nothing to start and reports success.
TEST_F(InkOrder, DriversWithoutTheDefinitionsStartNothing) {
    klvprinters::ScopedDriverVariant noInkDriver(
        L"KLV No Ink Tank", "",
        klvtest::DriverInstallData(L"KLV No Ink Tank",
                                   "REGENTER=DRV,\"DepExe\",DRIVERDIR+\"\\KLVSMPL\\klvorder.EXE\"\r\n"));
    klvprinters::ScopedDriverVariant noDepDriver(
        L"KLV No DepExe", "",
        klvtest::DriverInstallData(
            L"KLV No DepExe",
            "REGPATH=INK,\"HKEY_LOCAL_MACHINE\\Software\\Zorva\\KLV3\\Driver\\KLV No DepExe\\InkOrder\"\r\n"
            "REGENTER=INK,\"InkTankType\",\"1\"\r\n"));
    klvprinters::ScopedTestPrinter noInk(L"KLV Ink Order No Tank", noInkDriver.Name());
    klvprinters::ScopedTestPrinter noDep(L"KLV Ink Order No DepExe", noDepDriver.Name());
    ASSERT_TRUE(noInkDriver.Ok() && noDepDriver.Ok() && noInk.Ok() && noDep.Ok());
    const size_t filesBefore = CountCommandFiles();

    UsePrinter(noInk.Name(), L"KLV No Ink Tank", klvprinters::PrinterPort(noInk.Name()));
    m_monitorKey.SetDword(L"InkOrderDisable", 1);
    {
        CInkOrder order;
        EXPECT_FALSE(order.IsInkTankTypeKnown());
        EXPECT_EQ(order.CallInkOrder(m_threeInks, 20), 0);
        order.SetDisableState(m_monitorKey.Path().c_str());
        EXPECT_EQ(ReadUserDword(m_monitorKey.Path(), L"InkOrderDisable"), 1u);
    }

    UsePrinter(noDep.Name(), L"KLV No DepExe", klvprinters::PrinterPort(noDep.Name()));
    {
        CInkOrder order;
        EXPECT_TRUE(order.IsInkTankTypeKnown());
        EXPECT_EQ(order.CallInkOrder(m_threeInks, 20), 1);
        EXPECT_EQ(order.CheckPopupState(m_monitorKey.Path().c_str()), 0);
    }
    EXPECT_EQ(CountCommandFiles(), filesBefore);
    EXPECT_TRUE(m_records.Read(kProgram).empty());
}

// A program that cannot be started leaves no command file behind.
TEST_F(InkOrder, AFailedStartLeavesNoCommandFile) {
    klvprinters::ScopedDriverVariant driver(
        L"KLV Missing DepExe", "",
        klvtest::DriverInstallData(
            L"KLV Missing DepExe",
            "REGPATH=INK,\"HKEY_LOCAL_MACHINE\\Software\\Zorva\\KLV3\\Driver\\KLV Missing DepExe\\InkOrder\"\r\n"
            "REGENTER=INK,\"InkTankType\",\"1\"\r\n"
            "REGENTER=DRV,\"DepExe\",DRIVERDIR+\"\\KLVSMPL\\nosuchprogram.EXE\"\r\n"));
    klvprinters::ScopedTestPrinter missing(L"KLV Ink Order Missing", driver.Name());
    ASSERT_TRUE(driver.Ok() && missing.Ok());
    UsePrinter(missing.Name(), L"KLV Missing DepExe", klvprinters::PrinterPort(missing.Name()));
    const size_t filesBefore = CountCommandFiles();
    CInkOrder order;
    EXPECT_EQ(order.CallInkOrder(m_threeInks, 20), 0);
    EXPECT_EQ(CountCommandFiles(), filesBefore);
}

// Names that would end their quoted value early or start another line are not written.
TEST_F(InkOrder, NamesWithQuotesOrLineBreaksAreNotWritten) {
    const size_t filesBefore = CountCommandFiles();
    for (const wchar_t* port : {L"evil\" /X \"1", L"line\r\n /T \"MENU\""}) {
        UsePrinter(Printer(), kDriver, port);
        CInkOrder order;
        EXPECT_EQ(order.CallInkOrder(m_threeInks, 20), 0);
    }
    EXPECT_EQ(CountCommandFiles(), filesBefore);
    EXPECT_TRUE(m_records.Read(kProgram).empty());
}

// The reminder step of the status window: the due level once, a refill resetting the levels,
// and the user's switches.
class Reminder : public InkOrder {
protected:
    void SetUp() override {
        InkOrder::SetUp();
        m_monitorKey.SetDword(L"IoEnablePopup", 1);
    }
    DWORD Value(const std::wstring& name) const { return ReadUserDword(m_monitorKey.Path(), name.c_str()); }
    CInkOrderReminder m_reminder;
};

TEST_F(Reminder, StartsTheDueLevelOnceUntilTheInkChanges) {
    const PrinterStatusData low = StatusWithInks({{15, 1}, {40, 3}});
    EXPECT_EQ(m_reminder.Step(low), 20);
    EXPECT_EQ(m_reminder.Step(low), CInkOrderReminder::kNoStart) << "the same level for the same ink";
    EXPECT_EQ(Value(L"InkOrderLast_1"), 15u);
    EXPECT_EQ(Value(L"InkOrderLast_2"), 40u);
    auto records = m_records.WaitFor(kProgram, 1);
    ASSERT_EQ(records.size(), 1u);
    ExpectStarted(records[0], InstallFile(kProgram), ExpectedText(L"AUTO20", L"0F28", L"0102", L"0103"));

    EXPECT_EQ(m_reminder.Step(StatusWithInks({{8, 1}, {40, 3}})), 10);
    EXPECT_EQ(m_records.WaitFor(kProgram, 2).size(), 2u);
}

// Without stored levels and a border above the lowest ink, the last mode is asked for.
TEST_F(Reminder, NoBorderAboveTheInkAsksForTheLastMode) {
    EXPECT_EQ(m_reminder.Step(StatusWithInks({{25, 1}})), 0);
    auto records = m_records.WaitFor(kProgram, 1);
    ASSERT_EQ(records.size(), 1u);
    ExpectStarted(records[0], InstallFile(kProgram), ExpectedText(L"AUTO00", L"19", L"01", L"01"));
}

TEST_F(Reminder, ARefillResetsTheLevels) {
    for (int i = 1; i <= 6; ++i) m_monitorKey.SetDword((L"InkOrderLevel_" + std::to_wstring(i)).c_str(), 5);
    m_monitorKey.SetDword(L"InkOrderLast_1", 3);
    m_monitorKey.SetDword(L"InkOrderLast_2", 40);
    m_monitorKey.SetDword(L"InkOrderLast_3", 40);
    EXPECT_EQ(m_reminder.Step(StatusWithInks({{100, 1}, {40, 3}, {40, 6}})), CInkOrderReminder::kNoStart);
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(Value(L"InkOrderLevel_" + std::to_wstring(i)), 20u) << i;
    EXPECT_EQ(Value(L"InkOrderLast_1"), 100u);

    // The driver's borders are read again: a refill with the lowest ink at 20 resets to 15.
    ScopedIoUrlKey key;
    key.SetString(L"BorderLine", L"30,15,5,0");
    EXPECT_EQ(m_reminder.Step(StatusWithInks({{100, 1}, {100, 3}, {20, 6}})), CInkOrderReminder::kNoStart);
    EXPECT_EQ(Value(L"InkOrderLevel_4"), 15u);
    EXPECT_TRUE(m_records.Read(kProgram).empty());
}

// The step remembers each ink's level in the monitoring key, and writes only what changed: a
// window at rest, whose printer reports the same inks, writes nothing.
TEST_F(Reminder, RemembersOnlyChangedInkLevels) {
    for (int i = 1; i <= 6; ++i) m_monitorKey.SetDword((L"InkOrderLevel_" + std::to_wstring(i)).c_str(), 20);
    struct RegSetValueTag;
    klvtest::ImportCounter<RegSetValueTag, decltype(::RegSetValueExW)> writes(GetModuleHandleW(nullptr), "advapi32.dll",
                                                                              "RegSetValueExW");
    ASSERT_TRUE(writes.Ok());
    const struct {
        const char* name;
        PrinterStatusData status;
        LONG writes;
    } steps[] = {
        {"first levels", StatusWithInks({{50, 1}, {40, 3}}), 2},
        {"the same levels", StatusWithInks({{50, 1}, {40, 3}}), 0},
        {"one ink lower", StatusWithInks({{50, 1}, {39, 3}}), 1},
        {"the same again", StatusWithInks({{50, 1}, {39, 3}}), 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        writes.Reset();
        EXPECT_EQ(m_reminder.Step(step.status), CInkOrderReminder::kNoStart);
        EXPECT_EQ(writes.Calls(), step.writes);
        EXPECT_EQ(Value(L"InkOrderLast_1"), step.status.bRemainingInk[0]);
        EXPECT_EQ(Value(L"InkOrderLast_2"), step.status.bRemainingInk[1]);
    }
}

TEST_F(Reminder, SwitchesAndTheDisableValueHoldItOff) {
    const PrinterStatusData empty = StatusWithInks({{0, 1}, {50, 3}});
    m_monitorKey.SetDword(L"InkOrderDisable", 1);
    EXPECT_EQ(m_reminder.Step(empty), CInkOrderReminder::kNoStart);
    m_monitorKey.SetDword(L"InkOrderDisable", 0);
    m_monitorKey.SetDword(L"IoEnablePopup", 0);
    EXPECT_EQ(m_reminder.Step(empty), CInkOrderReminder::kNoStart);
    EXPECT_TRUE(m_records.Read(kProgram).empty());
    m_monitorKey.SetDword(L"IoEnablePopup", 1);
    EXPECT_EQ(m_reminder.Step(empty), 0) << "an empty ink always asks";
    EXPECT_EQ(m_records.WaitFor(kProgram, 1).size(), 1u);
}

}  // namespace
