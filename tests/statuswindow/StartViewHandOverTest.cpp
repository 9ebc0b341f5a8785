// The second host's hand-over of its request to the running status window of another process
// (a job record too), and two hosts of the printer meeting as they start: this program, started
// again with "--start-view ...", is the second host (SecondHostMain).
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
#include "PrinterMapRecords.h"
#include "ProgressTestSupport.h"
#include "Screenshot.h"
#include "SharedPrinterMap.h"
#include "StartViewFixture.h"
#include "TestSupport.h"

using namespace startviewtest;

namespace {

// Runs this program as a second host: the exit code and the milliseconds it took.
DWORD RunSecondHost(int iType, DWORD* pdwMs) {
    const DWORD dwStart = GetTickCount();
    const CScopedHandle process = StartSecondHost(L"--start-view " + std::to_wstring(iType));
    if (!process) return 1000;
    const DWORD dwCode = EndOfSecondHost(process.Get());
    *pdwMs = GetTickCount() - dwStart;
    return dwCode;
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
    const CScopedHandle process = StartSecondHost(L"--start-view 3 " + std::to_wstring(dwJobId) + L" " + flags);
    return process ? EndOfSecondHost(process.Get()) : 1000;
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
    explicit MapLockSignal(HMODULE hModule)
        : m_bPrepared(Prepare()), m_hook(hModule, "kernel32.dll", "CreateMutexW", &Create) {}
    bool Ok() const { return m_hook.Ok() && s_atLock; }

private:
    using Hook = klvtest::ImportHook<MapLockSignal, decltype(::CreateMutexW)>;
    static bool Prepare() {
        s_atLock.Reset(OpenEventW(EVENT_MODIFY_STATE, FALSE, kAtMapLockEvent));
        return true;
    }
    static HANDLE WINAPI Create(LPSECURITY_ATTRIBUTES pAttributes, BOOL bOwner, LPCWSTR lpszName) {
        if (lpszName && wcscmp(lpszName, kTraySlotLockName) == 0) SetEvent(s_atLock.Get());
        return Hook::System()(pAttributes, bOwner, lpszName);
    }
    bool m_bPrepared;
    Hook m_hook;  // after the state it meets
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
                                 const CScopedHandle second =
                                     StartSecondHost(L"--start-view 3 4800 1 --hold-hand-over");
                                 HANDLE hSecond = second.Get();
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
        CScopedHandle second;
        HANDLE hSecond = nullptr;
        bool bHeld = false;
        klvtest::DialogDriver driver(60000);
        const int iResult = driver.Run([&] { return StartView(m_core, 2); },
                                       [&](klvtest::DialogDriver& d) {
                                           HWND hDlg = d.WaitForDialog();
                                           ASSERT_NE(nullptr, hDlg);
                                           second = StartSecondHost(L"--start-view " + request + L" --hold-hand-over");
                                           hSecond = second.Get();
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
            const CScopedHandle second = StartSecondHost(L"--start-view 2 --signal-map-lock");
            HANDLE hSecond = second.Get();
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
    CScopedHandle second;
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
            second = StartSecondHost(L"--start-view 2");
            hSecond = second.Get();
            if (hSecond)
                klvtest::DialogDriver::WaitUntil(
                    [&] { return (hSecondWnd = FindStatusWindowOf(GetProcessId(hSecond))) != nullptr; }, 20000);
            klvtest::DialogDriver::PressButton(hDlg, IDOK);
        });
    EXPECT_EQ(0, iResult);
    ASSERT_NE(nullptr, hSecond);
    EXPECT_NE(nullptr, hSecondWnd) << "the second host ran no window";
    EXPECT_EQ(SlotValue(hSecondWnd), StatusSlot()) << "the second window keeps its slot";

    const CScopedHandle third = StartSecondHost(L"--start-view 2");
    HANDLE hThird = third.Get();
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

}  // namespace

int startviewtest::SecondHostMain(int argc, wchar_t** argv) {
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
