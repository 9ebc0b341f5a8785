// The ink-monitor launcher: once per ink and state, vetoed by the package popup's mutex and the
// user's "do not show again".
#include <gtest/gtest.h>

#include "CInkMonitor.h"
#include "InkOrderFixture.h"
#include "PrinterInfoTestSupport.h"

using namespace inktest;
using klvtest::ReadUserDword;

namespace {

constexpr wchar_t kInkMonitorProgram[] = L"klvinkmon.EXE";

class InkMonitor : public InkOrderPrinter {
protected:
    // The position is padded to two digits, so ink 3 has its record in "PopupInk03".
    std::wstring RecordKey(int position) const {
        wchar_t tail[32];
        swprintf(tail, 32, L"\\IC_JP\\PopupInk%.2d", position);
        return m_monitorKey.Path() + tail;
    }
    // The complete text of the command file that the launcher hands to the monitor program. It is
    // compared as a whole, so the order of the switches, the blanks and the line ends all count.
    // The state is "L" or "E", and the number has two digits, such as "03".
    std::wstring ExpectedText(const std::wstring& state, const std::wstring& number) const {
        return L"/PPOP\n /p\"" + Printer() + L"\"\n /d\"" + kDriver + L"\"\n /o\"" + Port() + L"\"\n /m\"" + kModel +
               L"\"\n /PS \"" + state + L"\"\n /X \"" + number + L"\"\n";
    }
    // A null port stands for the printer's real one. An empty string is passed on as it is, which
    // the test for missing names relies on.
    BOOL Exec(LPCWSTR state, int position, LPCWSTR port = nullptr) {
        return m_monitor.InkMonitorExec(Printer().c_str(), kDriver, port ? port : Port().c_str(), kModel, state,
                                        position);
    }
    CInkMonitor m_monitor;
};

TEST_F(InkMonitor, StartsOncePerInkAndStateAndAdvancesPopup) {
    // The record subkey has to exist beforehand: without it a launch is refused, as the test with
    // position 5 shows.
    klvtest::ScopedTestKey record(RecordKey(3));
    ASSERT_TRUE(Exec(L"L", 3));
    EXPECT_EQ(m_monitor.GetInkPosition(), 3);
    auto records = m_records.WaitFor(kInkMonitorProgram, 1);
    ASSERT_EQ(records.size(), 1u);
    ExpectStarted(records[0], InstallFile(kInkMonitorProgram), ExpectedText(L"L", L"03"));
    EXPECT_EQ(ReadUserDword(RecordKey(3), L"Popup"), 1u);

    // Popup keeps the highest notice started so far: absent or 0 means none, 1 low, 2 empty. After
    // "L" it is 1, so "E" may still start and raises it to 2; from then on neither state starts
    // again.
    EXPECT_FALSE(Exec(L"L", 3));  // a low notice was started already
    ASSERT_TRUE(Exec(L"E", 3));
    EXPECT_EQ(ReadUserDword(RecordKey(3), L"Popup"), 2u);
    EXPECT_FALSE(Exec(L"E", 3));
    EXPECT_FALSE(Exec(L"L", 3));

    records = m_records.WaitFor(kInkMonitorProgram, 2);
    ASSERT_EQ(records.size(), 2u);
    // Looks for the "E" text in both records instead of expecting it second, because the two
    // programs may write their records in either order.
    int empties = 0;
    for (const auto& r : records) {
        if (klvtest::CommandFileText(r.commandFile) == ExpectedText(L"E", L"03")) {
            ExpectStarted(r, InstallFile(kInkMonitorProgram), ExpectedText(L"E", L"03"));
            ++empties;
        }
    }
    EXPECT_EQ(empties, 1);
}

TEST_F(InkMonitor, PopupCheckFollowsTheRecord) {
    // A nonzero IsPopup refuses every state. Otherwise "L" needs Popup 0 and "E" needs Popup below
    // 2: with Popup 1, "L" is refused and "E" allowed. States other than these two depend on
    // IsPopup alone, so "X" passes even with Popup 2.
    struct Case {
        DWORD isPopup, popup;
        const wchar_t* state;
        BOOL allowed;
    };
    const Case cases[] = {
        {0, 0, L"L", TRUE}, {0, 1, L"L", FALSE}, {0, 2, L"L", FALSE}, {0, 0, L"E", TRUE},
        {0, 1, L"E", TRUE}, {0, 2, L"E", FALSE}, {1, 0, L"L", FALSE}, {1, 0, L"E", FALSE},
        {1, 0, L"", FALSE}, {0, 2, L"", TRUE},   {0, 2, L"X", TRUE},
    };
    klvtest::ScopedTestKey record(RecordKey(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.isPopup << "/" << c.popup << "/" << c.state);
        record.SetDword(L"IsPopup", c.isPopup);
        record.SetDword(L"Popup", c.popup);
        EXPECT_EQ(m_monitor.PopupCheck(kDriver, Printer().c_str(), c.state, 1), c.allowed);
    }
    EXPECT_FALSE(m_monitor.PopupCheck(kDriver, Printer().c_str(), L"L", 4)) << "no record for the position";
    EXPECT_FALSE(m_monitor.PopupCheck(kDriver, L"", L"L", 1));
}

// Nothing starts while the package popup of this printer and ink is open, without a record, with
// a missing name or with a name that cannot be quoted.
TEST_F(InkMonitor, VetoesAndMissingNamesStartNothing) {
    klvtest::ScopedTestKey record(RecordKey(2));
    // Counted before the attempts, so a command file left behind by any refused launch would show
    // up as a difference.
    const size_t filesBefore = CountCommandFiles();
    {
        // The mutex name is the printer name followed by the two-digit position, here "02". It is
        // closed again before the next checks, so that they fail for their own reasons.
        HANDLE hPopup = CreateMutexW(nullptr, FALSE, (Printer() + L"02").c_str());
        ASSERT_NE(hPopup, nullptr);
        EXPECT_FALSE(Exec(L"L", 2));
        CloseHandle(hPopup);
    }
    EXPECT_FALSE(Exec(L"L", 5)) << "no record subkey";
    EXPECT_FALSE(Exec(L"L", 2, L"")) << "empty port";
    EXPECT_FALSE(Exec(L"", 2)) << "empty state";
    // Unchecked, this port would close its own quotes and add a second /X switch with the number
    // 07 to the command text.
    EXPECT_FALSE(Exec(L"L", 2, L"port\" /X \"07")) << "a quote in the port name";
    // 0xFFFF is the default for a missing value: the refused launches did not even create Popup.
    EXPECT_EQ(ReadUserDword(RecordKey(2), L"Popup", 0xFFFF), 0xFFFFu);
    EXPECT_EQ(CountCommandFiles(), filesBefore);
    EXPECT_TRUE(m_records.Read(kInkMonitorProgram).empty());

    // The record exists and nothing else is wrong with this call, so IsPopup alone stops it.
    record.SetDword(L"IsPopup", 1);
    EXPECT_FALSE(Exec(L"E", 2));
}

// A driver without INKMONITOR_NAME: the start fails, its command file is removed again and the
// record is not advanced.
TEST_F(InkMonitor, AFailedStartLeavesNoFileAndNoMark) {
    klvprinters::ScopedDriverVariant driver(L"KLV No Ink Monitor", "",
                                            klvtest::DriverInstallData(L"KLV No Ink Monitor", ""));
    klvprinters::ScopedTestPrinter printer(L"KLV Ink Monitor Missing", driver.Name());
    ASSERT_TRUE(driver.Ok() && printer.Ok());
    const std::wstring port = klvprinters::PrinterPort(printer.Name());
    UsePrinter(printer.Name(), L"KLV No Ink Monitor", port);
    klvtest::ScopedTestKey record(RecordKey(0));
    const size_t filesBefore = CountCommandFiles();
    // Names, port and record are all in order here, so the launch gets as far as starting the
    // program and fails there. Popup must stay absent, or a later attempt would be taken for a
    // repeat.
    EXPECT_FALSE(
        m_monitor.InkMonitorExec(printer.Name().c_str(), L"KLV No Ink Monitor", port.c_str(), kModel, L"E", 0));
    EXPECT_EQ(CountCommandFiles(), filesBefore);
    EXPECT_EQ(ReadUserDword(RecordKey(0), L"Popup", 0xFFFF), 0xFFFFu);
}

}  // namespace
