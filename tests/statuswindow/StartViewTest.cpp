// PrStartView through klvcore.dll as a host calls it: the popup start on a fresh monitoring
// key and its saved position, the hidden start of a job's progress, the hand-over to the
// window of another process and the map slot freed at the end. The program also serves as
// that other process: "--start-view TYPE" runs one PrStartView and exits with its result.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "DialogDriver.h"
#include "KlvCoreFixture.h"
#include "MonitorTargetKey.h"
#include "PrinterFixture.h"
#include "PrinterSimulatorScript.h"
#include "Screenshot.h"
#include "SharedPrinterMap.h"
#include "TestSupport.h"

namespace {

using PFN_PrStartView = int(WINAPI*)(int, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, const BYTE*, UINT);

constexpr wchar_t kPrinter[] = L"KLV Start View Printer";
constexpr int kCentreFlag = -1;

std::wstring Install(const wchar_t* name) { return klvprinters::SampleInstallDir() + L"\\" + name; }

int StartView(const apitest::KlvCore& core, int iType, const BYTE* pJob = nullptr, UINT cbJob = 0) {
    auto pfn = core.Get<PFN_PrStartView>("PrStartView");
    if (!pfn) return -100;
    const std::wstring port = klvprinters::PrinterPort(kPrinter);
    return pfn(iType, kPrinter, klvprinters::kSampleDriver, port.c_str(), klvprinters::kSampleModelId,
               Install(L"KLVSMPL.PRF").c_str(), Install(L"klvres_en.dll").c_str(), pJob, cbJob);
}

tqsim::PrinterSimulatorScript ReadyScript() {
    tqsim::PrinterSimulatorScript script;
    script.Printer(kPrinter)
        .DeviceId(apitest::kDeviceId)
        .Channel(apitest::kChannelLocal, 0x0007)
        .Status(apitest::TextReply("ST:04;IQ:50463C28;"));
    return script;
}

std::wstring MonitoringKey() {
    WCHAR szKey[MAX_PATH] = {};
    GetTargetPrnKey(kPrinter, 0, szKey, MAX_PATH);
    return szKey;
}

HWND FindStatusWindow() { return FindWindowW(L"#32770", (L"KLV Status Monitor : " + std::wstring(kPrinter)).c_str()); }

// The status window slot of the printer's record in the shared map; 0 when it has none.
uint64_t StatusSlot() {
    WCHAR szMap[MAX_PATH] = {};
    if (!GetMapFileName(kPrinter, szMap)) return 0;
    HANDLE hMap = OpenFileMappingW(FILE_MAP_READ, FALSE, szMap);
    if (!hMap) return 0;
    uint64_t slot = 0;
    if (auto* rec = static_cast<const PrinterMapRecord*>(MapViewOfFile(hMap, FILE_MAP_READ, 0, 0, 0))) {
        for (DWORD i = 0; i < kPrinterMapRecords && rec[i].szName[0] != kPrinterMapEndMark; ++i) {
            if (lstrcmpW(rec[i].szName, kPrinter) == 0) slot = rec[i].hStatusWindow;
        }
        UnmapViewOfFile(rec);
    }
    CloseHandle(hMap);
    return slot;
}

// Runs this program as a second host: the exit code and the milliseconds it took.
DWORD RunSecondHost(int iType, DWORD* pdwMs) {
    WCHAR szExe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, szExe, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(szExe) + L"\" --start-view " + std::to_wstring(iType);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    const DWORD dwStart = GetTickCount();
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 1000;
    DWORD dwCode = 1001;
    if (WaitForSingleObject(pi.hProcess, 20000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &dwCode);
    *pdwMs = GetTickCount() - dwStart;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return dwCode;
}

class StartViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(klvprinters::InstallSampleDriver());
        s_printer = new klvprinters::ScopedTestPrinter(kPrinter);
        ASSERT_TRUE(s_printer->Ok());
    }
    static void TearDownTestSuite() { delete s_printer; }
    void SetUp() override { ASSERT_TRUE(m_sim.Apply(ReadyScript())); }

    static klvprinters::ScopedTestPrinter* s_printer;
    tqsim::ScopedPrinterSimulator m_sim;
    apitest::KlvCore m_core;
};
klvprinters::ScopedTestPrinter* StartViewTest::s_printer = nullptr;

TEST_F(StartViewTest, PopupOnAFreshKeyIsCentredAndItsPositionIsKeptAndClamped) {
    if (!MonitoringKey().empty()) RegDeleteTreeW(HKEY_CURRENT_USER, MonitoringKey().c_str());
    int iResult = -1;
    RECT rcShown{};
    BOOL bDetailControls = FALSE;
    klvtest::DialogDriver driver(30000);
    // A popup with a normal status and no jobs closes itself once the first status is read.
    iResult = driver.Run([&] { return StartView(m_core, 1); }, [&](klvtest::DialogDriver& d) {
        HWND hDlg = d.WaitForDialog();
        ASSERT_NE(nullptr, hDlg);
        GetWindowRect(hDlg, &rcShown);
        bDetailControls = IsWindowVisible(GetDlgItem(hDlg, 30600));
        klvtest::SaveScreenshot(L"startview_popup.png", hDlg);
        klvtest::DialogDriver::WaitUntil([&] { return !IsWindow(hDlg); }, 15000);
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
    driver.Run([&] { return StartView(m_core, 1); }, [&](klvtest::DialogDriver& d) {
        HWND hDlg = d.WaitForDialog();
        ASSERT_NE(nullptr, hDlg);
        GetWindowRect(hDlg, &rcShown);
        klvtest::DialogDriver::WaitUntil([&] { return !IsWindow(hDlg); }, 15000);
    });
    EXPECT_EQ(100, rcShown.left);
    EXPECT_EQ(120, rcShown.top);
    setPosition(L"PopupPOSX", 5000);
    driver.Run([&] { return StartView(m_core, 1); }, [&](klvtest::DialogDriver& d) {
        HWND hDlg = d.WaitForDialog();
        ASSERT_NE(nullptr, hDlg);
        klvtest::DialogDriver::WaitUntil([&] { return !IsWindow(hDlg); }, 15000);
    });
    EXPECT_EQ(static_cast<DWORD>((W - w) / 2), apitest::ReadDword(key, L"PopupPOSX").value_or(kCentreFlag));
}

TEST_F(StartViewTest, ProgressTypeWithAJobRecordStartsHiddenAndSuspendEndsIt) {
    // A job record with job id 4711 and option 1 (UTF-16 decimal texts).
    std::vector<BYTE> job(24 + 32 + 10 + 4);
    const DWORD head[6] = {static_cast<DWORD>(job.size()), 24, 32, 0, 2, 0};
    const DWORD entries[8] = {56, 10, 10, 0, 66, 4, 11, 0};
    memcpy(job.data(), head, sizeof head);
    memcpy(job.data() + 24, entries, sizeof entries);
    memcpy(job.data() + 56, L"4711", 10);
    memcpy(job.data() + 66, L"1", 4);
    BOOL bVisible = TRUE;
    HWND hFound = nullptr;
    klvtest::DialogDriver driver(30000);
    const int iResult = driver.Run([&] { return StartView(m_core, 3, job.data(), static_cast<UINT>(job.size())); },
                                   [&](klvtest::DialogDriver&) {
                                       klvtest::DialogDriver::WaitUntil([&] { return (hFound = FindStatusWindow()) != nullptr; },
                                                                        5000);
                                       if (!hFound) return;
                                       bVisible = IsWindowVisible(hFound);
                                       PostMessageW(hFound, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
                                   });
    EXPECT_EQ(0, iResult);
    ASSERT_NE(nullptr, hFound);
    EXPECT_FALSE(bVisible);
    EXPECT_EQ(0u, StatusSlot());
}

TEST_F(StartViewTest, SecondHostHandsOverToTheRunningWindowAndReturnsPromptly) {
    DWORD dwCode = 0, dwMs = 0;
    uint64_t slotWhileOpen = 0;
    klvtest::DialogDriver driver(60000);
    const int iResult = driver.Run([&] { return StartView(m_core, 2); }, [&](klvtest::DialogDriver& d) {
        HWND hDlg = d.WaitForDialog();
        ASSERT_NE(nullptr, hDlg);
        slotWhileOpen = StatusSlot();
        dwCode = RunSecondHost(2, &dwMs);
        EXPECT_TRUE(IsWindow(hDlg));
        EXPECT_EQ(slotWhileOpen, StatusSlot());  // the second host left the slot alone
        klvtest::DialogDriver::PressButton(hDlg, IDOK);
    });
    EXPECT_EQ(0, iResult);
    EXPECT_EQ(0u, dwCode);
    EXPECT_LT(dwMs, 15000u);
    EXPECT_NE(0u, slotWhileOpen);
    EXPECT_EQ(0u, StatusSlot());
}

TEST_F(StartViewTest, EmptyResourceNameRefuses) {
    auto pfn = m_core.Get<PFN_PrStartView>("PrStartView");
    ASSERT_NE(nullptr, pfn);
    const std::wstring port = klvprinters::PrinterPort(kPrinter);
    EXPECT_EQ(1, pfn(2, kPrinter, klvprinters::kSampleDriver, port.c_str(), klvprinters::kSampleModelId,
                     Install(L"KLVSMPL.PRF").c_str(), L"", nullptr, 0));
    EXPECT_EQ(nullptr, FindStatusWindow());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wstring(argv[1]) == L"--start-view") {
        apitest::KlvCore core;
        return StartView(core, _wtoi(argv[2]));
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
