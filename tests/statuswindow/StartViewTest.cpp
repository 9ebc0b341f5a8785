// PrStartView through klvcore.dll as a host calls it: the popup start on a fresh monitoring
// key and its saved position, the hidden start of a job's progress, the hand-over to the
// window of another process (a job record too), the map slot freed at the end and the
// logon-entry question. The program also serves as that other process: "--start-view TYPE"
// runs one PrStartView and exits with its result, "--start-view TYPE JOB FLAGS" the same with
// a job record of its own (the spooler job id and the flag bytes, as in 1,7,0); "--hold-hand-over"
// added holds its hand-over to the running window until the first host lets it go, and
// "--signal-map-lock" added tells the first host when it asks for the printer maps' lock;
// "--entry-icon" asks the icon entry question (PrEntryIconDlg) and exits with its result + 100.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CTraceLog.h"
#include "DialogDriver.h"
#include "ImportCounter.h"
#include "JobRecordBuilder.h"
#include "KlvCoreFixture.h"
#include "MonitorTargetKey.h"
#include "PrinterFixture.h"
#include "PrinterMapRecords.h"
#include "PrinterSimulatorScript.h"
#include "ProgramRecords.h"
#include "ProgressTestSupport.h"
#include "Screenshot.h"
#include "SharedPrinterMap.h"
#include "TestSupport.h"

namespace {

using PFN_PrStartView = int(WINAPI*)(int, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, const BYTE*, UINT);
using PFN_PrEntryIconDlg = int(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR);

constexpr wchar_t kPrinter[] = L"KLV Start View Printer";
constexpr int kCentreFlag = -1;

std::wstring Install(const wchar_t* name) { return klvprinters::SampleInstallDir() + L"\\" + name; }

// PrStartView for a printer of the driver given.
int StartViewOf(const apitest::KlvCore& core, int iType, const std::wstring& printer, const std::wstring& driver,
                const BYTE* pJob = nullptr, UINT cbJob = 0) {
    auto pfn = core.Get<PFN_PrStartView>("PrStartView");
    if (!pfn) return -100;
    const std::wstring port = klvprinters::PrinterPort(printer);
    return pfn(iType, printer.c_str(), driver.c_str(), port.c_str(), klvprinters::kSampleModelId,
               Install(L"KLVSMPL.PRF").c_str(), Install(L"klvres_en.dll").c_str(), pJob, cbJob);
}

int StartView(const apitest::KlvCore& core, int iType, const BYTE* pJob = nullptr, UINT cbJob = 0) {
    return StartViewOf(core, iType, kPrinter, klvprinters::kSampleDriver, pJob, cbJob);
}

constexpr char kReady[] = "ST:04;IQ:50463C28;";
constexpr char kPaperOut[] = "ST:00;ER:06;IQ:4E440A26;";

tqsim::PrinterSimulatorScript StatusScript(const char* fields, const wchar_t* lpszPrinter = kPrinter) {
    tqsim::PrinterSimulatorScript script;
    script.Printer(lpszPrinter)
        .DeviceId(apitest::kDeviceId)
        .Channel(apitest::kChannelLocal, 0x0007)
        .Status(apitest::TextReply(fields));
    return script;
}

tqsim::PrinterSimulatorScript ReadyScript(const wchar_t* lpszPrinter = kPrinter) {
    return StatusScript(kReady, lpszPrinter);
}

std::wstring MonitoringKey() {
    WCHAR szKey[MAX_PATH] = {};
    GetTargetPrnKey(kPrinter, 0, szKey, MAX_PATH);
    return szKey;
}

HWND FindStatusWindow() { return FindWindowW(L"#32770", (L"KLV Status Monitor : " + std::wstring(kPrinter)).c_str()); }

uint64_t StatusSlot() { return klvtest::StatusWindowSlot(kPrinter); }

int EntryIconDlg(const apitest::KlvCore& core) {
    auto pfn = core.Get<PFN_PrEntryIconDlg>("PrEntryIconDlg");
    if (!pfn) return -100;
    const std::wstring port = klvprinters::PrinterPort(kPrinter);
    return pfn(kPrinter, klvprinters::kSampleDriver, port.c_str(), klvprinters::kSampleModelId);
}

// This program started as a second host with the arguments; null when it does not start.
HANDLE StartSecondHost(const std::wstring& arguments) {
    WCHAR szExe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, szExe, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(szExe) + L"\" " + arguments;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return nullptr;
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

// The exit code of a second host (1001 when it does not end in time); closes its handle.
DWORD EndOfSecondHost(HANDLE hProcess) {
    DWORD dwCode = 1001;
    if (WaitForSingleObject(hProcess, 20000) == WAIT_OBJECT_0) GetExitCodeProcess(hProcess, &dwCode);
    CloseHandle(hProcess);
    return dwCode;
}

// Runs this program as a second host: the exit code and the milliseconds it took.
DWORD RunSecondHost(int iType, DWORD* pdwMs) {
    const DWORD dwStart = GetTickCount();
    HANDLE hProcess = StartSecondHost(L"--start-view " + std::to_wstring(iType));
    if (!hProcess) return 1000;
    const DWORD dwCode = EndOfSecondHost(hProcess);
    *pdwMs = GetTickCount() - dwStart;
    return dwCode;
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
                          EXPECT_TRUE(klvtest::DialogDriver::WaitUntil([&] { return !IsWindow(hDlg); }, 15000))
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
    const int iResult =
        driver.Run([&] { return StartView(m_core, 3, job.data(), static_cast<UINT>(job.size())); },
                   [&](klvtest::DialogDriver&) {
                       klvtest::DialogDriver::WaitUntil([&] { return (hFound = FindStatusWindow()) != nullptr; }, 5000);
                       if (!hFound) return;
                       bVisible = IsWindowVisible(hFound);
                       PostMessageW(hFound, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
                   });
    EXPECT_EQ(0, iResult);
    ASSERT_NE(nullptr, hFound);
    EXPECT_FALSE(bVisible);
    EXPECT_EQ(0u, StatusSlot());
}

// A second host asking for the detail window or for the popup hands its request to the
// running window and returns at once.
TEST_F(StartViewTest, SecondHostHandsOverToTheRunningWindowAndReturnsPromptly) {
    for (const int iSecondType : {2, 1}) {
        SCOPED_TRACE(iSecondType);
        DWORD dwCode = 0, dwMs = 0;
        uint64_t slotWhileOpen = 0;
        klvtest::DialogDriver driver(60000);
        const int iResult = driver.Run([&] { return StartView(m_core, 2); },
                                       [&](klvtest::DialogDriver& d) {
                                           HWND hDlg = d.WaitForDialog();
                                           ASSERT_NE(nullptr, hDlg);
                                           slotWhileOpen = StatusSlot();
                                           dwCode = RunSecondHost(iSecondType, &dwMs);
                                           EXPECT_TRUE(IsWindowVisible(hDlg));
                                           // The second host left the slot alone.
                                           EXPECT_EQ(slotWhileOpen, StatusSlot());
                                           klvtest::DialogDriver::PressButton(hDlg, IDOK);
                                       });
        EXPECT_EQ(0, iResult);
        EXPECT_EQ(0u, dwCode);
        EXPECT_LT(dwMs, 15000u);
        EXPECT_NE(0u, slotWhileOpen);
        EXPECT_EQ(0u, StatusSlot());
    }
}

// The flag bytes of a job record from their decimal texts separated by commas.
std::vector<BYTE> FlagBytes(const std::wstring& text) {
    std::vector<BYTE> flags;
    std::wstringstream list(text);
    for (std::wstring item; std::getline(list, item, L',');) flags.push_back(static_cast<BYTE>(_wtoi(item.c_str())));
    return flags;
}

// A second host's PrStartView for the progress view with a job record that it writes itself; its
// exit code (0 when it handed the record over).
DWORD HandOverJobFromSecondHost(DWORD dwJobId, const std::wstring& flags) {
    HANDLE hProcess = StartSecondHost(L"--start-view 3 " + std::to_wstring(dwJobId) + L" " + flags);
    return hProcess ? EndOfSecondHost(hProcess) : 1000;
}

// The second host's hand-over waits at "held" until the first host sets "go".
constexpr wchar_t kSendHeldEvent[] = L"KLV start view test: send held";
constexpr wchar_t kSendGoEvent[] = L"KLV start view test: send go";
// Set by a second host when it asks for the printer maps' lock.
constexpr wchar_t kAtMapLockEvent[] = L"KLV start view test: at the map lock";

int StartViewWithJob(const apitest::KlvCore& core, int iType, const std::vector<BYTE>& job) {
    return StartView(core, iType, job.empty() ? nullptr : job.data(), static_cast<UINT>(job.size()));
}

// As a second host: PrStartView, with each call that the counter counts held until the first
// host lets it go.
template <class Counter>
int StartViewHolding(const apitest::KlvCore& core, Counter& calls, int iType, const std::vector<BYTE>& job) {
    CScopedHandle held(OpenEventW(EVENT_MODIFY_STATE, FALSE, kSendHeldEvent));
    CScopedHandle go(OpenEventW(SYNCHRONIZE, FALSE, kSendGoEvent));
    if (!calls.Ok() || !held || !go) return 1002;
    calls.Hold(30000);
    std::thread releaser([&] {
        klvtest::DialogDriver::WaitUntil([&] { return calls.Calls() > 0; }, 30000);
        SetEvent(held.Get());
        WaitForSingleObject(go.Get(), 30000);
        calls.Release();
    });
    const int iResult = StartViewWithJob(core, iType, job);
    releaser.join();
    return iResult;
}

// As a second host: PrStartView with its hand-over to the running window (the detail request's
// post, the popup's or the job record's send) held until the first host lets it go.
int StartViewHoldingTheHandOver(const apitest::KlvCore& core, int iType, const std::vector<BYTE>& job) {
    const DWORD dwThread = GetCurrentThreadId();
    if (iType == 2) {
        klvtest::ImportCounter<struct HeldPostTag, decltype(::PostMessageW)> posts(core.Module(), "user32.dll",
                                                                                   "PostMessageW", dwThread);
        return StartViewHolding(core, posts, iType, job);
    }
    klvtest::ImportCounter<struct HeldSendTag, decltype(::SendMessageTimeoutW)> sends(core.Module(), "user32.dll",
                                                                                      "SendMessageTimeoutW", dwThread);
    return StartViewHolding(core, sends, iType, job);
}

// As a second host: tells the first host when the library creates the printer maps' lock (its
// named mutex), through the library's import of CreateMutexW, for its lifetime.
class MapLockSignal {
public:
    explicit MapLockSignal(HMODULE hModule) : m_hModule(hModule) {
        s_atLock.Reset(OpenEventW(EVENT_MODIFY_STATE, FALSE, kAtMapLockEvent));
        s_system = reinterpret_cast<System>(klvtest::ReplaceImport(hModule, "kernel32.dll", "CreateMutexW",
                                                                   reinterpret_cast<klvtest::ImportFunc>(&Create)));
    }
    ~MapLockSignal() {
        if (s_system)
            klvtest::ReplaceImport(m_hModule, "kernel32.dll", "CreateMutexW",
                                   reinterpret_cast<klvtest::ImportFunc>(s_system));
    }
    MapLockSignal(const MapLockSignal&) = delete;
    MapLockSignal& operator=(const MapLockSignal&) = delete;
    bool Ok() const { return s_system && s_atLock; }

private:
    using System = decltype(&::CreateMutexW);
    static HANDLE WINAPI Create(LPSECURITY_ATTRIBUTES pAttributes, BOOL bOwner, LPCWSTR lpszName) {
        if (lpszName && wcscmp(lpszName, kTraySlotLockName) == 0) SetEvent(s_atLock.Get());
        return s_system(pAttributes, bOwner, lpszName);
    }
    HMODULE m_hModule;
    static inline System s_system = nullptr;
    static inline CScopedHandle s_atLock;
};

int StartViewSignallingTheMapLock(const apitest::KlvCore& core, int iType, const std::vector<BYTE>& job) {
    const MapLockSignal signal(core.Module());
    return signal.Ok() ? StartViewWithJob(core, iType, job) : 1002;
}

// The printer's status windows on the desktop, hidden ones too (a window that hands its request
// over ends before it takes the printer's name into its caption).
std::vector<HWND> StatusWindows() {
    const std::wstring title = L"KLV Status Monitor : " + std::wstring(kPrinter);
    std::vector<HWND> windows;
    for (HWND h = FindWindowW(L"#32770", title.c_str()); h; h = FindWindowExW(nullptr, h, L"#32770", title.c_str()))
        windows.push_back(h);
    return windows;
}

// The status window of the process given, or null.
HWND FindStatusWindowOf(DWORD dwProcessId) {
    for (HWND h : StatusWindows()) {
        DWORD dwOwner = 0;
        GetWindowThreadProcessId(h, &dwOwner);
        if (dwOwner == dwProcessId) return h;
    }
    return nullptr;
}

bool HasEnded(HANDLE hProcess) { return WaitForSingleObject(hProcess, 0) == WAIT_OBJECT_0; }

uint64_t SlotValue(HWND hWnd) { return reinterpret_cast<UINT_PTR>(hWnd); }

// What became of a run of the first host's detail window against a second host's job record.
struct HeldSendRun {
    int iResult = -1;           // the first host's PrStartView
    bool bHeld = false;         // the second host's send of its record was held
    DWORD dwSecondCode = 1000;  // the second host's exit code
};

// The first host runs its detail window; a second host, started with a job record of its own,
// holds the record's send to that window. Once the send is held, respond runs on the window's
// thread and sets go to let the send on; finish then runs on the driver's thread before the
// second host's end is awaited.
HeldSendRun RunWithHeldSend(const apitest::KlvCore& core,
                            const std::function<void(HWND hDlg, HANDLE hSecond, HANDLE hGo)>& respond,
                            const std::function<void(HANDLE hSecond)>& finish = {}) {
    klvtest::ScopedRegValue keepJobs(HKEY_LOCAL_MACHINE, L"Software\\Zorva\\KLV3\\Debug", L"EnableProgress");
    keepJobs.SetDword(1);
    CScopedHandle held(CreateEventW(nullptr, TRUE, FALSE, kSendHeldEvent));
    CScopedHandle go(CreateEventW(nullptr, TRUE, FALSE, kSendGoEvent));
    HeldSendRun run;
    if (!held || !go) return run;
    klvtest::DialogDriver driver(60000);
    run.iResult = driver.Run([&] { return StartView(core, 2); },
                             [&](klvtest::DialogDriver& d) {
                                 HWND hDlg = d.WaitForDialog();
                                 ASSERT_NE(nullptr, hDlg);
                                 HANDLE hSecond = StartSecondHost(L"--start-view 3 4800 1 --hold-hand-over");
                                 ASSERT_NE(nullptr, hSecond);
                                 run.bHeld = WaitForSingleObject(held.Get(), 30000) == WAIT_OBJECT_0;
                                 d.OnUiThread([&] { respond(hDlg, hSecond, go.Get()); }, 30000);
                                 if (finish) finish(hSecond);
                                 run.dwSecondCode = EndOfSecondHost(hSecond);
                             });
    return run;
}

// On the window's thread: handles the messages other threads send until the process ends.
void TakeSentMessagesUntilItEnds(HANDLE hProcess, const std::function<bool()>& stopEarly = {}) {
    klvtest::DialogDriver::WaitUntil(
        [&] {
            MSG msg;
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            return (stopEarly && stopEarly()) || HasEnded(hProcess);
        },
        20000);
}

// A second host finds the running window in the printer's slot, and its record arrives just as
// that window ends (a suspend): the ending window refuses it, and the second host learns so and
// follows the job with a window of its own instead of counting it as watched.
TEST_F(StartViewTest, AJobRecordForAnEndingWindowIsRefusedAndItsHostRunsAWindowOfItsOwn) {
    bool bSecondPolls = false;
    const HeldSendRun run = RunWithHeldSend(
        m_core,
        [&](HWND hDlg, HANDLE hSecond, HANDLE hGo) {
            // The window ends; only then does the record come, while the window's loop has not
            // yet ended: the thread takes sent messages alone meanwhile.
            SendMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
            m_sim.ClearLog();
            SetEvent(hGo);
            // The ended window polls no more: a status query is the second host's.
            TakeSentMessagesUntilItEnds(hSecond, [&] { return bSecondPolls = !m_sim.Calls("TQGetStatus").empty(); });
        },
        [](HANDLE hSecond) {
            if (HWND hOwn = FindStatusWindowOf(GetProcessId(hSecond)))
                PostMessageW(hOwn, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
        });
    EXPECT_EQ(0, run.iResult);
    EXPECT_TRUE(run.bHeld) << "the second host never sent its record";
    EXPECT_TRUE(bSecondPolls) << "the second host counted the refused job as watched";
    EXPECT_EQ(0u, run.dwSecondCode);
    EXPECT_EQ(0u, StatusSlot());
}

// The starting status window of the process given (hidden, without its printer in the caption
// yet), or null.
HWND FindStartingWindowOf(DWORD dwProcessId) {
    struct Search {
        DWORD dwProcessId;
        HWND hFound;
    } search{dwProcessId, nullptr};
    EnumWindows(
        [](HWND hWnd, LPARAM lParam) {
            auto* s = reinterpret_cast<Search*>(lParam);
            DWORD dwOwner = 0;
            GetWindowThreadProcessId(hWnd, &dwOwner);
            WCHAR szClass[16] = {};
            GetClassNameW(hWnd, szClass, 16);
            if (dwOwner != s->dwProcessId || std::wstring(szClass) != L"#32770") return TRUE;
            s->hFound = hWnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.hFound;
}

// The trace lines that the process given wrote.
std::vector<std::wstring> TraceLinesOf(const std::wstring& text, DWORD dwProcessId) {
    WCHAR szPrefix[16] = {};
    _snwprintf(szPrefix, 15, L"%04X;", dwProcessId);
    std::vector<std::wstring> lines;
    std::wstringstream stream(text);
    for (std::wstring line; std::getline(stream, line);)
        if (line.rfind(szPrefix, 0) == 0) lines.push_back(line);
    return lines;
}

size_t CountContaining(const std::vector<std::wstring>& lines, const wchar_t* part) {
    return static_cast<size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::wstring& line) { return line.find(part) != std::wstring::npos; }));
}

// A second host's window is still starting, waiting in the send of its job record to the running
// window, when the end of the session reaches it; the running window, ending, refuses the record
// only after that. The end ends the start: the second host's end procedure runs once, nothing
// (watchdog, status thread, channels) starts after it, and no window keeps the printer's slot.
TEST_F(StartViewTest, AnEndOfSessionDuringTheHandOverEndsTheStartingWindow) {
    const std::wstring logPath = static_cast<LPCWSTR>(CTraceLog::GetLogPath());
    SHCreateDirectoryExW(nullptr, logPath.substr(0, logPath.find_last_of(L'\\')).c_str(), nullptr);
    DeleteFileW(logPath.c_str());
    klvtest::ScopedRegValue logSwitch(HKEY_CURRENT_USER, L"Software\\Zorva\\KLV3", L"log");
    logSwitch.SetDword(1);  // read by the second host's library as it loads
    bool bEndHandled = false;
    DWORD dwSecondId = 0;
    const HeldSendRun run = RunWithHeldSend(m_core, [&](HWND hDlg, HANDLE hSecond, HANDLE hGo) {
        dwSecondId = GetProcessId(hSecond);
        HWND hStarting = FindStartingWindowOf(dwSecondId);
        // The running window ends, and takes no sent message until the second host has handled
        // the end of the session inside its send; then the record comes and is refused.
        SendMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
        std::thread ender([&] {
            DWORD_PTR dwIgnored = 0;
            bEndHandled = hStarting &&
                          SendMessageTimeoutW(hStarting, WM_ENDSESSION, TRUE, 0, SMTO_NORMAL, 20000, &dwIgnored) != 0;
        });
        SetEvent(hGo);
        ender.join();
        TakeSentMessagesUntilItEnds(hSecond);
    });
    EXPECT_EQ(0, run.iResult);
    EXPECT_TRUE(run.bHeld) << "the second host never sent its record";
    EXPECT_TRUE(bEndHandled) << "the second host's window did not take the end of the session";
    EXPECT_EQ(0u, run.dwSecondCode);
    EXPECT_EQ(0u, StatusSlot()) << "a window that ended keeps the printer's slot";
    const std::vector<std::wstring> second = TraceLinesOf(apitest::TakeTraceText(logPath), dwSecondId);
    EXPECT_EQ(1u, CountContaining(second, L"CDetail::EndProc")) << "the second host's end procedure";
    EXPECT_EQ(0u, CountContaining(second, L"CWatchDog::Wakeup")) << "the second host started its watchdog";
}

// A second host finds the running window in the printer's slot, and its hand-over comes only
// after that window has ended and its host's PrStartView has returned: the send or post fails,
// and the second host, instead of counting the request as taken, checks the map again and runs a
// window of its own, for each kind of request (the popup's send, the detail request's post, the
// job record's send).
TEST_F(StartViewTest, AHandOverToAWindowThatHasEndedMeanwhileRunsAWindowOfItsOwn) {
    klvtest::ScopedRegValue keepJobs(HKEY_LOCAL_MACHINE, L"Software\\Zorva\\KLV3\\Debug", L"EnableProgress");
    keepJobs.SetDword(1);
    for (const std::wstring request : {L"1", L"2", L"3 4800 1"}) {
        SCOPED_TRACE(request);
        CScopedHandle held(CreateEventW(nullptr, TRUE, FALSE, kSendHeldEvent));
        CScopedHandle go(CreateEventW(nullptr, TRUE, FALSE, kSendGoEvent));
        ASSERT_TRUE(held && go);
        HANDLE hSecond = nullptr;
        bool bHeld = false;
        klvtest::DialogDriver driver(60000);
        const int iResult = driver.Run([&] { return StartView(m_core, 2); },
                                       [&](klvtest::DialogDriver& d) {
                                           HWND hDlg = d.WaitForDialog();
                                           ASSERT_NE(nullptr, hDlg);
                                           hSecond = StartSecondHost(L"--start-view " + request + L" --hold-hand-over");
                                           ASSERT_NE(nullptr, hSecond);
                                           bHeld = WaitForSingleObject(held.Get(), 30000) == WAIT_OBJECT_0;
                                           PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
                                       });
        EXPECT_EQ(0, iResult);
        ASSERT_NE(nullptr, hSecond);
        EXPECT_TRUE(bHeld) << "the second host never handed over";
        EXPECT_EQ(0u, StatusSlot()) << "the first window freed its slot";
        // The first window is gone: a status query is the second host's.
        m_sim.ClearLog();
        SetEvent(go.Get());
        klvtest::DialogDriver::WaitUntil([&] { return !m_sim.Calls("TQGetStatus").empty() || HasEnded(hSecond); },
                                         20000);
        EXPECT_FALSE(m_sim.Calls("TQGetStatus").empty()) << "the second host counted the request as taken";
        if (HWND hOwn = FindStatusWindowOf(GetProcessId(hSecond)))
            PostMessageW(hOwn, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
        EXPECT_EQ(0u, EndOfSecondHost(hSecond));
        EXPECT_EQ(0u, StatusSlot());
    }
}

// What became of two hosts of the printer that started at the same moment, the first (this
// process) held inside its step on the printer's map while the second (another process) started.
struct HostsMeeting {
    int iFirstResult = -1;
    bool bFirstHeld = false;         // the first host came to the held call
    bool bSecondMet = false;         // the second then asked for the map's lock, ran a window or ended
    bool bSecondRanAWindow = false;  // the second ran a window while the first was held
    HWND hFirst = nullptr;           // the first host's window
    size_t uWindows = 0;             // the printer's status windows once both had started
    uint64_t slot = 0;               // the printer's slot then
    DWORD dwSecondCode = 1000;
};

template <class Counter>
HostsMeeting MeetWithTheFirstHostHeld(const apitest::KlvCore& core, Counter& held) {
    HostsMeeting m;
    CScopedHandle atLock(CreateEventW(nullptr, TRUE, FALSE, kAtMapLockEvent));
    if (!atLock || !held.Ok()) return m;
    held.Hold(30000);
    klvtest::DialogDriver driver(60000);
    m.iFirstResult = driver.Run(
        [&] { return StartView(core, 2); },
        [&](klvtest::DialogDriver& d) {
            m.bFirstHeld = klvtest::DialogDriver::WaitUntil([&] { return held.Calls() > 0; }, 20000);
            HANDLE hSecond = StartSecondHost(L"--start-view 2 --signal-map-lock");
            const DWORD dwSecond = hSecond ? GetProcessId(hSecond) : 0;
            if (hSecond) {
                m.bSecondMet = klvtest::DialogDriver::WaitUntil(
                    [&] {
                        return WaitForSingleObject(atLock.Get(), 0) == WAIT_OBJECT_0 || FindStatusWindowOf(dwSecond) ||
                               HasEnded(hSecond);
                    },
                    30000);
                m.bSecondRanAWindow = FindStatusWindowOf(dwSecond) != nullptr;
            }
            held.Release();
            m.hFirst = d.WaitForDialog(nullptr, 20000);
            if (!hSecond) return;
            // The second host hands over and ends, or runs a window of its own.
            klvtest::DialogDriver::WaitUntil([&] { return HasEnded(hSecond) || FindStatusWindowOf(dwSecond); }, 20000);
            m.uWindows = StatusWindows().size();
            m.slot = StatusSlot();
            if (HWND hOwn = FindStatusWindowOf(dwSecond)) PostMessageW(hOwn, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
            m.dwSecondCode = EndOfSecondHost(hSecond);
            if (m.hFirst) klvtest::DialogDriver::PressButton(m.hFirst, IDOK);
        });
    return m;
}

void ExpectOneWindow(const HostsMeeting& m) {
    EXPECT_EQ(0, m.iFirstResult);
    EXPECT_TRUE(m.bFirstHeld) << "the first host never came to the held call";
    EXPECT_TRUE(m.bSecondMet) << "the second host neither asked for the map nor ran a window";
    EXPECT_FALSE(m.bSecondRanAWindow) << "the second host claimed the slot while the first was in its claim";
    EXPECT_NE(nullptr, m.hFirst);
    EXPECT_EQ(1u, m.uWindows);
    EXPECT_EQ(SlotValue(m.hFirst), m.slot);
    EXPECT_EQ(0u, m.dwSecondCode);
    EXPECT_EQ(0u, StatusSlot());
}

using TestWindow = COwnedHandle<HWND, FreeTraits<HWND, &DestroyWindow>>;

// Two hosts of the printer start at the same moment, and the first is held inside its step on
// the printer's map while the second starts: in a new map before its end mark is in place, and
// between its look-up and its claim of a slot that holds a window that is no status window (a
// stale handle that names another window now). The second waits for the map until the first has
// claimed the slot, then finds the first's window and hands over: the printer has one window.
TEST_F(StartViewTest, TwoHostsStartingTogetherShareOneWindow) {
    WCHAR szMap[MAX_PATH] = {};
    ASSERT_NE(0, GetMapFileName(kPrinter, szMap));
    {
        SCOPED_TRACE("a new map");
        ASSERT_FALSE(CScopedHandle(OpenFileMappingW(FILE_MAP_READ, FALSE, szMap)).IsValid()) << "no map yet";
        klvtest::ImportCounter<struct NewMapViewTag, decltype(::MapViewOfFile)> views(
            m_core.Module(), "kernel32.dll", "MapViewOfFile", GetCurrentThreadId());
        ExpectOneWindow(MeetWithTheFirstHostHeld(m_core, views));
    }
    {
        SCOPED_TRACE("a stale window in the slot");
        const CScopedHandle map(CreatePrinterMap(szMap));
        const TestWindow stale(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                               GetModuleHandleW(nullptr), nullptr));
        HWND hOther = nullptr;
        ASSERT_TRUE(map.IsValid() && stale.IsValid());
        ASSERT_EQ(0, CheckMapPrinter(map.Get(), kPrinter, APPSEL_STATUS, stale.Get(), &hOther));
        klvtest::ImportCounter<struct SlotWindowTestTag, decltype(::GetPropW)> tests(m_core.Module(), "user32.dll",
                                                                                     "GetPropW", GetCurrentThreadId());
        ExpectOneWindow(MeetWithTheFirstHostHeld(m_core, tests));
    }
}

// The running window's claim is lost (its slot emptied, as any process of the logon may) and a
// second host's window takes the slot. When the first window ends it leaves the slot to the
// second, so that a third host hands its request over to the second instead of running another.
TEST_F(StartViewTest, AWindowThatEndsAfterAnotherTookItsSlotLeavesItToTheOther) {
    HANDLE hSecond = nullptr;
    HWND hSecondWnd = nullptr;
    klvtest::DialogDriver driver(60000);
    const int iResult = driver.Run(
        [&] { return StartView(m_core, 2); },
        [&](klvtest::DialogDriver& d) {
            HWND hDlg = d.WaitForDialog();
            ASSERT_NE(nullptr, hDlg);
            ASSERT_EQ(SlotValue(hDlg), StatusSlot());
            ASSERT_TRUE(klvtest::WriteStatusWindowSlot(kPrinter, 0));
            hSecond = StartSecondHost(L"--start-view 2");
            if (hSecond)
                klvtest::DialogDriver::WaitUntil(
                    [&] { return (hSecondWnd = FindStatusWindowOf(GetProcessId(hSecond))) != nullptr; }, 20000);
            klvtest::DialogDriver::PressButton(hDlg, IDOK);
        });
    EXPECT_EQ(0, iResult);
    ASSERT_NE(nullptr, hSecond);
    EXPECT_NE(nullptr, hSecondWnd) << "the second host ran no window";
    EXPECT_EQ(SlotValue(hSecondWnd), StatusSlot()) << "the second window keeps its slot";

    HANDLE hThird = StartSecondHost(L"--start-view 2");
    HWND hThirdWnd = nullptr;
    if (hThird)
        klvtest::DialogDriver::WaitUntil(
            [&] { return HasEnded(hThird) || (hThirdWnd = FindStatusWindowOf(GetProcessId(hThird))) != nullptr; },
            20000);
    EXPECT_EQ(nullptr, hThirdWnd) << "a third host ran a second window";
    if (hThirdWnd) PostMessageW(hThirdWnd, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    EXPECT_EQ(0u, hThird ? EndOfSecondHost(hThird) : 1000u);
    if (hSecondWnd) PostMessageW(hSecondWnd, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    EXPECT_EQ(0u, EndOfSecondHost(hSecond));
    EXPECT_EQ(0u, StatusSlot());
}

struct HandedJob {
    DWORD dwJobId;
    const wchar_t* flags;
};

struct HandOverCase {
    const char* name;
    const char* jobs;                // the job simulation's script: the printer's queue in order
    std::vector<HandedJob> records;  // handed over in this order
    const wchar_t* document;         // the job whose progress the window shows then
};

// Job records that another host writes reach the running window through that host's
// PrStartView, and the window follows the job's progress, a job printed to a file too; a record
// that asks for no action adds no job. Each job prints for longer than the test runs.
TEST_F(StartViewTest, JobRecordOfAnotherHostIsFollowedByTheRunningWindow) {
    // The spooler does not know the scripted jobs: the meter keeps them all the same.
    klvtest::ScopedRegValue keepJobs(HKEY_LOCAL_MACHINE, L"Software\\Zorva\\KLV3\\Debug", L"EnableProgress");
    keepJobs.SetDword(1);
    const HandOverCase cases[] = {
        {"a job", "id=4800;doc=Letter;steps=100000;pages=2\n", {{4800, L"1"}}, L"Letter"},
        {"a job printed to a file", "id=4801;doc=Drawing;steps=100000\n", {{4801, L"1,7,0"}}, L"Drawing"},
        // A listed 4802 would be opened first; the printer prints 4800 first all the same.
        {"a record that asks for nothing, then a job",
         "id=4800;doc=Letter;steps=100000\nid=4802;doc=Not followed;steps=100000\n",
         {{4802, L"0,8"}, {4800, L"1"}},
         L"Letter"},
    };
    for (const HandOverCase& c : cases) {
        SCOPED_TRACE(c.name);
        progresstest::Simulation jobs(c.jobs);
        std::vector<DWORD> codes;
        bool bShown = false;
        klvtest::DialogDriver driver(60000);
        const int iResult = driver.Run([&] { return StartView(m_core, 2); },
                                       [&](klvtest::DialogDriver& d) {
                                           HWND hDlg = d.WaitForDialog();
                                           ASSERT_NE(nullptr, hDlg);
                                           for (const HandedJob& job : c.records)
                                               codes.push_back(HandOverJobFromSecondHost(job.dwJobId, job.flags));
                                           HWND hDocument = GetDlgItem(hDlg, 300);
                                           bShown = klvtest::DialogDriver::WaitUntil(
                                               [&] {
                                                   return IsWindowVisible(hDocument) &&
                                                          klvtest::DialogDriver::ItemText(hDlg, 300) == c.document;
                                               },
                                               20000);
                                           klvtest::SaveScreenshot(L"startview_handed_job.png", hDlg);
                                           PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
                                       });
        EXPECT_EQ(0, iResult);
        EXPECT_EQ(std::vector<DWORD>(c.records.size(), 0), codes) << "every second host handed its record over";
        EXPECT_TRUE(bShown) << "the progress of the handed job";
        EXPECT_FALSE(jobs.Has({"Open ", "job=4802 "})) << "the meter opened the job of a record that asked for nothing";
        EXPECT_EQ(0u, StatusSlot());
    }
}

// A hidden progress window that follows its own print-to-file job takes a job that another host
// hands over: the printer prints that job first, and the window shows its progress until the
// user stops it, then its own job to the end, and closes itself once no job is left.
TEST_F(StartViewTest, HiddenProgressWindowFollowsAHandedJobAndItsOwnAndClosesWhenTheyHaveEnded) {
    progresstest::Simulation jobs("id=4800;doc=Letter;steps=100000\nid=4801;doc=Drawing;steps=3\n");
    klvtest::ScopedRegValue keepJobs(HKEY_LOCAL_MACHINE, L"Software\\Zorva\\KLV3\\Debug", L"EnableProgress");
    keepJobs.SetDword(1);
    const std::vector<BYTE> own = klvprinters::JobRecord(4801, 1, {1, 7, 0});
    BOOL bHiddenAtStart = TRUE;
    DWORD dwCode = 0;
    bool bShown = false, bClosed = false;
    klvtest::DialogDriver driver(60000);
    const int iResult = driver.Run(
        [&] { return StartView(m_core, 3, own.data(), static_cast<UINT>(own.size())); },
        [&](klvtest::DialogDriver&) {
            HWND hDlg = nullptr;
            ASSERT_TRUE(klvtest::DialogDriver::WaitUntil([&] { return (hDlg = FindStatusWindow()) != nullptr; }, 5000));
            bHiddenAtStart = IsWindowVisible(hDlg);
            dwCode = HandOverJobFromSecondHost(4800, L"1");
            bShown = klvtest::DialogDriver::WaitUntil(
                [&] { return IsWindowVisible(hDlg) && klvtest::DialogDriver::ItemText(hDlg, 300) == L"Letter"; },
                20000);
            klvtest::SaveScreenshot(L"startview_hidden_window_handed_job.png", hDlg);
            klvtest::DialogDriver::PressButton(hDlg, 308);  // stop the job
            bClosed = klvtest::DialogDriver::WaitUntil([&] { return !IsWindow(hDlg); }, 30000);
        });
    EXPECT_EQ(0, iResult);
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_FALSE(bHiddenAtStart);
    EXPECT_EQ(0u, dwCode);
    EXPECT_TRUE(bShown) << "the progress of the handed job";
    EXPECT_TRUE(bClosed) << "the window closes itself after the jobs";
    // The handed job (the simulation's first, 100) was stopped by the user; the own one (101)
    // printed to its end.
    EXPECT_TRUE(jobs.Has({"Command job=100 cancel reason=0x00010000"}));
    EXPECT_TRUE(jobs.Has({"TestJob ", "job=101 -> 0"}));
    EXPECT_EQ(0u, StatusSlot());
}

TEST_F(StartViewTest, LogonEntryQuestionIsNotAskedWhileItIsOpenElsewhere) {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, kPrinter);
    klvtest::ProgramRecords records;
    auto openAndClose = [&] { return OpenAndClose(m_core); };

    // Another host asks the icon entry question and keeps it open meanwhile.
    HANDLE hAsking = StartSecondHost(L"--entry-icon");
    ASSERT_NE(nullptr, hAsking);
    HWND hQuestion = nullptr;
    klvtest::DialogDriver::WaitUntil(
        [&] { return (hQuestion = FindWindowW(L"#32770", L"KLV Status Monitor")) != nullptr; }, 15000);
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

// As a second host: "--start-view TYPE [JOB FLAGS] [--hold-hand-over | --signal-map-lock]".
int SecondHostMain(int argc, wchar_t** argv) {
    apitest::KlvCore core;
    const int iType = _wtoi(argv[2]);
    int iNext = 3;
    std::vector<BYTE> job;
    if (argc >= 5 && argv[3][0] != L'-') {
        job = klvprinters::JobRecord(static_cast<DWORD>(_wtoi(argv[3])), 1, FlagBytes(argv[4]));
        iNext = 5;
    }
    const std::wstring option = iNext < argc ? argv[iNext] : L"";
    if (option == L"--hold-hand-over") return StartViewHoldingTheHandOver(core, iType, job);
    if (option == L"--signal-map-lock") return StartViewSignallingTheMapLock(core, iType, job);
    return StartViewWithJob(core, iType, job);
}

int wmain(int argc, wchar_t** argv) {
    if (argc >= 3 && std::wstring(argv[1]) == L"--start-view") return SecondHostMain(argc, argv);
    if (argc == 2 && std::wstring(argv[1]) == L"--entry-icon") {
        apitest::KlvCore core;
        return EntryIconDlg(core) + 100;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
