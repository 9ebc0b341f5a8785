// PrStartView through klvcore.dll as a host calls it: the popup start on a fresh monitoring
// key and its saved position, the hidden start of a job's progress, the map slot freed at the
// end, the starts refused and the logon-entry question (the hand-over to the window of another
// process is in StartViewHandOverTest.cpp). The program also serves as that other process:
// "--start-view TYPE" runs one PrStartView and exits with its result, "--start-view TYPE JOB
// FLAGS" the same with a job record of its own (the spooler job id and the flag bytes, as in
// 1,7,0); "--hold-hand-over" added holds its hand-over to the running window until the first host
// lets it go, and "--signal-map-lock" added tells the first host when it asks for the printer
// maps' lock; "--entry-icon" asks the icon entry question (PrEntryIconDlg) and exits with its
// result + 100.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <functional>
#include <string>
#include <vector>

#include "CTraceLog.h"
#include "DialogDriver.h"
#include "JobRecordBuilder.h"
#include "MonitorTargetKey.h"
#include "ProgramRecords.h"
#include "ProgressTestSupport.h"
#include "Screenshot.h"
#include "StartViewFixture.h"
#include "TestSupport.h"

using namespace startviewtest;

namespace {

using PFN_PrEntryIconDlg = int(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR);

constexpr int kCentreFlag = -1;
constexpr char kPaperOut[] = "ST:00;ER:06;IQ:4E440A26;";

std::wstring MonitoringKey() {
    WCHAR szKey[MAX_PATH] = {};
    GetTargetPrnKey(kPrinter, 0, szKey, MAX_PATH);
    return szKey;
}

int EntryIconDlg(const apitest::KlvCore& core) {
    auto pfn = core.Get<PFN_PrEntryIconDlg>("PrEntryIconDlg");
    if (!pfn) return -100;
    const std::wstring port = klvprinters::PrinterPort(kPrinter);
    return pfn(kPrinter, klvprinters::kSampleDriver, port.c_str(), klvprinters::kSampleModelId);
}

void SetTrayIconEnable(DWORD dwValue) {
    RegSetKeyValueW(HKEY_CURRENT_USER, MonitoringKey().c_str(), L"TrayIconEnable", REG_DWORD, &dwValue, sizeof dwValue);
}

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Opens the detail view of the printer and closes it again with its close button.
int OpenAndClose(const apitest::KlvCore& core, const std::wstring& printer = kPrinter,
                 const std::wstring& printerDriver = klvprinters::kSampleDriver) {
    klvtest::DialogDriver driver(30000);
    return driver.Run([&] { return StartViewOf(core, 2, printer, printerDriver); },
                      [&](klvtest::DialogDriver& d) {
                          HWND hDlg = d.WaitForDialog();
                          ASSERT_NE(nullptr, hDlg);
                          klvtest::DialogDriver::PressButton(hDlg, IDOK);
                      });
}

// The printer data value that masks monitoring (1) for one scope; 0 again at its end (the
// spooler cannot delete printer data values).
class ScopedMonitoringMask {
public:
    explicit ScopedMonitoringMask(const wchar_t* lpszPrinter) : m_printer(lpszPrinter) { m_bSet = Set(1); }
    ~ScopedMonitoringMask() { Set(0); }
    ScopedMonitoringMask(const ScopedMonitoringMask&) = delete;
    ScopedMonitoringMask& operator=(const ScopedMonitoringMask&) = delete;
    bool Ok() const { return m_bSet; }

private:
    bool Set(DWORD dwValue) const {
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE hPrinter = nullptr;
        if (!OpenPrinterW(const_cast<LPWSTR>(m_printer), &hPrinter, &defaults)) return false;
        const DWORD dwStatus = SetPrinterDataW(hPrinter, const_cast<LPWSTR>(L"KLVSetting"), REG_DWORD,
                                               reinterpret_cast<LPBYTE>(&dwValue), sizeof dwValue);
        ClosePrinter(hPrinter);
        return dwStatus == ERROR_SUCCESS;
    }
    LPCWSTR m_printer;
    bool m_bSet = false;
};

// A popup runs while the printer reports an error, so that it stays while look reads it; then the
// printer is ready, and the popup, with a normal status and no jobs, closes itself.
int RunPopupUntilReady(const apitest::KlvCore& core, tqsim::ScopedPrinterSimulator& sim,
                       const std::function<void(HWND)>& look) {
    if (!sim.Apply(StatusScript(kPaperOut))) return -101;
    klvtest::DialogDriver driver(30000);
    return driver.Run([&] { return StartView(core, 1); },
                      [&](klvtest::DialogDriver& d) {
                          HWND hDlg = d.WaitForDialog();
                          ASSERT_NE(nullptr, hDlg);
                          look(hDlg);
                          ASSERT_TRUE(sim.Apply(ReadyScript()));
                          EXPECT_TRUE(PumpUntil([&] { return !IsWindow(hDlg); }, 15000))
                              << "the popup did not close itself";
                      });
}

TEST_F(StartViewTest, PopupOnAFreshKeyIsCentredAndItsPositionIsKeptAndClamped) {
    if (!MonitoringKey().empty()) RegDeleteTreeW(HKEY_CURRENT_USER, MonitoringKey().c_str());
    RECT rcShown{};
    BOOL bDetailControls = FALSE;
    const int iResult = RunPopupUntilReady(m_core, m_sim, [&](HWND hDlg) {
        GetWindowRect(hDlg, &rcShown);
        bDetailControls = IsWindowVisible(GetDlgItem(hDlg, 30600));
        klvtest::SaveScreenshot(L"startview_popup.png", hDlg);
    });
    EXPECT_EQ(0, iResult);
    EXPECT_TRUE(bDetailControls);
    const int W = GetSystemMetrics(SM_CXFULLSCREEN);
    const int H = GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION);
    const int w = rcShown.right - rcShown.left, h = rcShown.bottom - rcShown.top;
    const std::wstring key = MonitoringKey();
    ASSERT_FALSE(key.empty());
    EXPECT_EQ(static_cast<DWORD>((W - w) / 2), apitest::ReadDword(key, L"PopupPOSX").value_or(kCentreFlag));
    EXPECT_EQ(static_cast<DWORD>((H - h) / 2), apitest::ReadDword(key, L"PopupPOSY").value_or(kCentreFlag));
    EXPECT_EQ((W - w) / 2, rcShown.left);
    EXPECT_EQ(0u, StatusSlot());

    // A saved position on the screen is used; one beyond it is replaced by the centre.
    auto setPosition = [&](const wchar_t* name, DWORD value) {
        RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, REG_DWORD, &value, sizeof value);
    };
    setPosition(L"PopupPOSX", 100);
    setPosition(L"PopupPOSY", 120);
    EXPECT_EQ(0, RunPopupUntilReady(m_core, m_sim, [&](HWND hDlg) { GetWindowRect(hDlg, &rcShown); }));
    EXPECT_EQ(100, rcShown.left);
    EXPECT_EQ(120, rcShown.top);
    setPosition(L"PopupPOSX", 5000);
    EXPECT_EQ(0, RunPopupUntilReady(m_core, m_sim, [](HWND) {}));
    EXPECT_EQ(static_cast<DWORD>((W - w) / 2), apitest::ReadDword(key, L"PopupPOSX").value_or(kCentreFlag));
}

TEST_F(StartViewTest, ProgressTypeWithAJobRecordStartsHiddenAndSuspendEndsIt) {
    // The job stays listed, waiting (the simulation has no record of it): without it the first
    // ready status would close the window before the test finds it.
    progresstest::Simulation jobs("");
    klvtest::ScopedRegValue keepJobs(HKEY_LOCAL_MACHINE, L"Software\\Zorva\\KLV3\\Debug", L"EnableProgress");
    keepJobs.SetDword(1);
    const std::vector<BYTE> job = klvprinters::JobRecord(4711, 1);
    BOOL bVisible = TRUE;
    HWND hFound = nullptr;
    klvtest::DialogDriver driver(30000);
    const int iResult = driver.Run([&] { return StartView(m_core, 3, job.data(), static_cast<UINT>(job.size())); },
                                   [&](klvtest::DialogDriver&) {
                                       PumpUntil([&] { return (hFound = FindStatusWindow()) != nullptr; }, 5000);
                                       if (!hFound) return;
                                       bVisible = IsWindowVisible(hFound);
                                       PostMessageW(hFound, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
                                   });
    EXPECT_EQ(0, iResult);
    ASSERT_NE(nullptr, hFound);
    EXPECT_FALSE(bVisible);
    EXPECT_EQ(0u, StatusSlot());
}

TEST_F(StartViewTest, LogonEntryQuestionIsNotAskedWhileItIsOpenElsewhere) {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, kPrinter);
    klvtest::ProgramRecords records;
    auto openAndClose = [&] { return OpenAndClose(m_core); };

    // Another host asks the icon entry question and keeps it open meanwhile.
    const CScopedHandle asking = StartSecondHost(L"--entry-icon");
    HANDLE hAsking = asking.Get();
    ASSERT_NE(nullptr, hAsking);
    HWND hQuestion = nullptr;
    PumpUntil([&] { return (hQuestion = FindWindowW(L"#32770", L"KLV Status Monitor")) != nullptr; }, 15000);
    ASSERT_NE(nullptr, hQuestion);
    SetTrayIconEnable(1);
    EXPECT_EQ(0, openAndClose());
    PostMessageW(hQuestion, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_EQ(100u, EndOfSecondHost(hAsking));

    // Without the question open (Cancel switched the icon off: on again), the view asks.
    SetTrayIconEnable(1);
    EXPECT_EQ(0, openAndClose());
    const std::vector<klvtest::ProgramRecord> asked = records.WaitFor(L"klvlaunch.EXE", 1);
    ASSERT_EQ(1u, asked.size());
    const std::wstring name(kPrinter);
    EXPECT_EQ(L"/TD\n/P" + std::to_wstring(name.size()) + L" \"" + name + L"\"",
              klvtest::CommandFileText(asked[0].commandFile));
    // The start while the question was open started no launcher.
    EXPECT_EQ(1u, records.Read(L"klvlaunch.EXE").size());
}

TEST_F(StartViewTest, EmptyResourceNameRefuses) {
    auto pfn = m_core.Get<PFN_PrStartView>("PrStartView");
    ASSERT_NE(nullptr, pfn);
    const std::wstring port = klvprinters::PrinterPort(kPrinter);
    EXPECT_EQ(1, pfn(2, kPrinter, klvprinters::kSampleDriver, port.c_str(), klvprinters::kSampleModelId,
                     Install(L"KLVSMPL.PRF").c_str(), L"", nullptr, 0));
    EXPECT_EQ(nullptr, FindStatusWindow());
}

TEST_F(StartViewTest, MaskedPrinterIsRefusedWithoutAWindow) {
    ScopedMonitoringMask mask(kPrinter);
    ASSERT_TRUE(mask.Ok());
    // A window that opened would stay until the deadline: the detail view does not close itself.
    klvtest::DialogDriver driver(30000);
    EXPECT_EQ(1, driver.Run([&] { return StartView(m_core, 2); }, [](klvtest::DialogDriver&) {}));
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_EQ(nullptr, FindStatusWindow());
}

TEST_F(StartViewTest, LogonEntryQuestionIsAskedOnlyWithoutALogonEntry) {
    SetTrayIconEnable(1);
    klvtest::ProgramRecords records;
    // An entry with a command line: nothing to ask.
    RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, kPrinter, REG_SZ, L"\"klvpanel.EXE\" /FU \"Z_K1.tmp\"",
                    sizeof L"\"klvpanel.EXE\" /FU \"Z_K1.tmp\"");
    EXPECT_EQ(0, OpenAndClose(m_core));
    EXPECT_TRUE(klvtest::ProgramRecords::WaitForStartsToEnd(L"klvlaunch.EXE"));
    EXPECT_TRUE(records.Read(L"klvlaunch.EXE").empty());

    // An empty entry starts nothing at logon: it counts as none.
    RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, kPrinter, REG_SZ, L"", sizeof L"");
    EXPECT_EQ(0, OpenAndClose(m_core));
    EXPECT_EQ(1u, records.WaitFor(L"klvlaunch.EXE", 1).size());
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, kPrinter);
}

// The launcher's file is no program: the question's command file goes again, and the view
// still opens.
TEST(StartViewLauncher, ALauncherThatDoesNotStartLeavesNoCommandFile) {
    apitest::SessionPrinter printer(L"KLV Start View Launcher", {.launcher = R"(DRIVERDIR+"\KLVSMPL\KLVSMPL.PRF")"});
    ASSERT_TRUE(printer.Ok());
    tqsim::ScopedPrinterSimulator sim;
    ASSERT_TRUE(sim.Apply(ReadyScript(printer.Name().c_str())));
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, printer.Name().c_str());
    const std::wstring logPath = static_cast<LPCWSTR>(CTraceLog::GetLogPath());
    SHCreateDirectoryExW(nullptr, logPath.substr(0, logPath.find_last_of(L'\\')).c_str(), nullptr);
    DeleteFileW(logPath.c_str());
    klvtest::ScopedRegValue logSwitch(HKEY_CURRENT_USER, L"Software\\Zorva\\KLV3", L"log");
    logSwitch.SetDword(1);  // read while the library loads
    apitest::KlvCore core;

    const std::vector<std::wstring> before = klvtest::CommandFilesIn(klvtest::TempFolder());
    EXPECT_EQ(0, OpenAndClose(core, printer.Name(), printer.Driver()));
    EXPECT_EQ(before, klvtest::CommandFilesIn(klvtest::TempFolder()));
    EXPECT_NE(std::wstring::npos, apitest::TakeTraceText(logPath).find(L"Kick Error Entry icon dialog"));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 3 && std::wstring(argv[1]) == L"--start-view") return klvtest::MarkTheEnd(SecondHostMain(argc, argv));
    if (argc == 2 && std::wstring(argv[1]) == L"--entry-icon") {
        const int iCode = [] {
            apitest::KlvCore core;
            return EntryIconDlg(core) + 100;
        }();
        return klvtest::MarkTheEnd(iCode);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
