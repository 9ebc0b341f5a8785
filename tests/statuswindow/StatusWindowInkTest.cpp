// The status window's ink reminders against the printer simulator and the program recorder:
// the ink-order program started once for a level, and the ink-monitor records and starts of
// the meter's progress reports (never of a forged one).
#include "CModelSettings.h"
#include "CRegistryKey.h"
#include "ModuleState.h"
#include "ProgramRecords.h"
#include "StatusWindowDefs.h"
#include "StatusWindowFixture.h"

namespace swtest {
namespace {

using klvtest::DialogDriver;

class StatusWindowInkTest : public StatusWindowTest {
protected:
    // The reminder's and the ink monitor's memory in the printer's monitoring key, wiped.
    static void ForgetInkReminders();
    static DWORD ReadDword(const std::wstring& subKey, LPCWSTR lpszValue);
    static std::wstring ReadString(const std::wstring& subKey, LPCWSTR lpszValue);
};

void StatusWindowInkTest::ForgetInkReminders() {
    CRegistryKey key(HKEY_CURRENT_USER, MonitoringKey().c_str(), FALSE, KEY_ALL_ACCESS);
    if (!key.IsOpen()) return;
    for (int i = 1; i <= 6; ++i) {
        RegDeleteValueW(key.GetHandle(), (L"InkOrderLast_" + std::to_wstring(i)).c_str());
        RegDeleteValueW(key.GetHandle(), (L"InkOrderLevel_" + std::to_wstring(i)).c_str());
    }
    RegDeleteValueW(key.GetHandle(), L"InkOrderDisable");
    key.DeleteKey(L"IC_JP");
}

DWORD StatusWindowInkTest::ReadDword(const std::wstring& subKey, LPCWSTR lpszValue) {
    CRegistryKey key(HKEY_CURRENT_USER, (MonitoringKey() + subKey).c_str(), FALSE, KEY_READ);
    return key.QueryDWORD(lpszValue, 0xDEAD);
}

std::wstring StatusWindowInkTest::ReadString(const std::wstring& subKey, LPCWSTR lpszValue) {
    CRegistryKey key(HKEY_CURRENT_USER, (MonitoringKey() + subKey).c_str(), FALSE, KEY_READ);
    return static_cast<LPCWSTR>(key.QueryString(lpszValue));
}

TEST_F(StatusWindowInkTest, InkOrderProgramStartsOnceForTheDueLevel) {
    ForgetInkReminders();
    klvtest::ProgramRecords records;
    CurrentDriverKey() = pBaseInfo->KlvDriverKey;  // as PrStartView sets it
    // Lowest ink 15 with the driver's borders 30, 15, 5, 0: the 30 level is due.
    Answer("ST:04;IQ:4E440F26;");
    RunWindow(
        KLV_DLGTYPE_DETAIL,
        [&](DialogDriver& d, HWND hDlg, CDetail&) {
            EXPECT_TRUE(PumpUntil([&] { return ReadDword(L"", L"InkOrderLast_3") == 15; }, 9000));
            EXPECT_EQ(30u, ReadDword(L"", L"InkOrderLevel_1"));
            const auto started = records.WaitFor(L"klvorder.EXE", 1, 8000);
            ASSERT_EQ(1u, started.size());
            EXPECT_NE(std::wstring::npos, klvtest::CommandFileText(started[0].commandFile).find(L"AUTO20"));
            // Later reads of the same levels start nothing again.
            ASSERT_TRUE(WaitForStatusRounds(d, 3));
            EXPECT_TRUE(klvtest::ProgramRecords::WaitForStartsToEnd(L"klvorder.EXE"));
            EXPECT_EQ(1u, records.Read(L"klvorder.EXE").size());
            DialogDriver::PressButton(hDlg, IDOK);
        },
        {}, Polling());
}

// A progress report's ink-monitor start: the kind the status asks for and the ink it names.
struct InkMonitorCase {
    const char* name;
    const char* answer;
    BYTE bRemain;                 // the level at position 2 once the status is read
    const wchar_t* commandLines;  // the kind and the position in the command file
    DWORD dwPopup;                // the record's mark of the start: 1 low, 2 empty
};

class StatusWindowInkMonitorTest : public StatusWindowInkTest, public testing::WithParamInterface<InkMonitorCase> {};

TEST_P(StatusWindowInkMonitorTest, ProgressReportsKeepTheRecordsAndStartTheMonitorOnce) {
    const InkMonitorCase& c = GetParam();
    ForgetInkReminders();
    const std::wstring driverKey = std::wstring(L"software\\Zorva\\") + klvprinters::kSampleDriver + L" IC_JP";
    {
        CRegistryKey key(HKEY_LOCAL_MACHINE, driverKey.c_str(), TRUE, KEY_ALL_ACCESS);
        ASSERT_TRUE(key.IsOpen());
        key.SetDWORD(L"Initialize", 1);
        key.SetDWORD(L"Disable", 0);
    }
    {
        CRegistryKey stale(HKEY_CURRENT_USER, (MonitoringKey() + L"\\IC_JP\\PopupInk09").c_str(), TRUE, KEY_ALL_ACCESS);
        ASSERT_TRUE(stale.IsOpen());
    }
    klvtest::ProgramRecords records;
    Answer(c.answer);
    constexpr DWORD kJob = 42;
    ScopedJobs jobs("id=42;doc=Report;steps=1\n");
    RunWindow(KLV_DLGTYPE_DETAIL, [&](DialogDriver& d, HWND hDlg, CDetail& detail) {
        ASSERT_TRUE(PumpUntil(
            [&] {
                bool bRead = false;
                d.OnUiThread([&] {
                    const auto* pStatus = detail.GetPrinterStatus();
                    bRead = pStatus && pStatus->IsValid() && pStatus->GetStatusData().bRemainingInk[2] == c.bRemain;
                });
                return bRead;
            },
            9000));
        // A report that another program posts (here the driver's thread) is no report of the
        // meter: the window neither keeps records nor starts the monitor for it.
        PostMessageW(hDlg, WM_PROGRESSIF_STATUS, 0, kJob);
        ASSERT_TRUE(d.Flush());
        EXPECT_EQ(0xDEADu, ReadDword(L"\\IC_JP", L"Initialize")) << "a forged report was acted on";
        EXPECT_EQ(0xDEADu, ReadDword(L"\\IC_JP\\PopupInk02", L"InkRemain"));
        // The meter follows a job: its first report starts the monitor.
        SendMessageW(hDlg, WM_USERADDJOB, 1, kJob);
        const auto started = records.WaitFor(L"klvinkmon.EXE", 1);
        ASSERT_EQ(1u, started.size());
        const std::wstring text = klvtest::CommandFileText(started[0].commandFile);
        EXPECT_NE(std::wstring::npos, text.find(c.commandLines)) << std::string(text.begin(), text.end());
        EXPECT_EQ(L"BK", ReadString(L"\\IC_JP\\PopupInk00", L"Color"));
        EXPECT_EQ(L"Y", ReadString(L"\\IC_JP\\PopupInk03", L"Color"));
        EXPECT_EQ(c.bRemain, ReadDword(L"\\IC_JP\\PopupInk02", L"InkRemain"));
        EXPECT_EQ(c.dwPopup, ReadDword(L"\\IC_JP\\PopupInk02", L"Popup"));
        EXPECT_EQ(0xDEADu, ReadDword(L"\\IC_JP\\PopupInk09", L"Popup")) << "reset by Initialize";
        EXPECT_EQ(0u, ReadDword(L"\\IC_JP", L"Initialize"));
        // The job's next report, of its end, starts nothing for the same ink and state: the
        // meter has posted it once the job has left its list.
        ASSERT_TRUE(PumpUntil([&] { return ListedJobs(d, detail).empty(); }, 8000));
        ASSERT_TRUE(d.Flush());
        EXPECT_TRUE(klvtest::ProgramRecords::WaitForStartsToEnd(L"klvinkmon.EXE"));
        EXPECT_EQ(1u, records.Read(L"klvinkmon.EXE").size());
        // A low ink while the job printed popped the window up, where the main button stops the
        // job; once the job's completion has been shown it is the detail layout's close button.
        ASSERT_TRUE(PumpUntil([&] { return Layout(d, detail) == KLV_DLGTYPE_DETAIL; }, 8000));
        DialogDriver::PressButton(hDlg, IDOK);
    });
    CRegistryKey(HKEY_LOCAL_MACHINE, L"software\\Zorva", FALSE, KEY_ALL_ACCESS)
        .DeleteKey((klvprinters::kSampleDriver + std::wstring(L" IC_JP")).c_str());
}

INSTANTIATE_TEST_SUITE_P(Kinds, StatusWindowInkMonitorTest,
                         testing::Values(
                             // Warning 0x12 (18): the ink at position 2 runs low.
                             InkMonitorCase{"LowInk", "ST:04;WR:12;IQ:4E440A26;INK:0001,0003,0004,0005;", 10,
                                            L" /PS \"L\"\n /X \"02\"\n", 1},
                             // Error 5 (ink out) with the ink at position 2 empty.
                             InkMonitorCase{"EmptyInk", "ST:04;ER:05;IQ:4E440026;INK:0001,0003,0004,0005;", 0,
                                            L" /PS \"E\"\n /X \"02\"\n", 2}),
                         [](const testing::TestParamInfo<InkMonitorCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace swtest
