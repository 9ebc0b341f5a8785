// The second host's hand-over of its request to the running status window of another process
// (a job record too): this program, started again with "--start-view ...", is the second host
// (SecondHostMain).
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
#include "ProgressTestSupport.h"
#include "Screenshot.h"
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

// As a second host: PrStartView, with each call that the counter counts held until the first
// host lets it go.
template <class Counter>
int StartViewHolding(const apitest::KlvCore& core, Counter& calls, int iType, const std::vector<BYTE>& job) {
    CScopedHandle held(OpenEventW(EVENT_MODIFY_STATE, FALSE, kSendHeldEvent));
    CScopedHandle go(OpenEventW(SYNCHRONIZE, FALSE, kSendGoEvent));
    if (!calls.Ok() || !held || !go) return 1002;
    calls.Hold(30000);
    std::thread releaser([&] {
        PumpUntil([&] { return calls.Calls() > 0; }, 30000);
        SetEvent(held.Get());
        WaitForSingleObject(go.Get(), 30000);
        calls.Release();
    });
    const int iResult = StartViewWithJob(core, iType, job);
    releaser.join();
    return iResult;
}

// As a second host: PrStartView with its hand-over to the running window (the send of the
// detail request, of the popup or of the job record) held until the first host lets it go.
int StartViewHoldingTheHandOver(const apitest::KlvCore& core, int iType, const std::vector<BYTE>& job) {
    klvtest::ImportCounter<struct HeldSendTag, decltype(::SendMessageTimeoutW)> sends(
        core.Module(), "user32.dll", "SendMessageTimeoutW", GetCurrentThreadId());
    return StartViewHolding(core, sends, iType, job);
}

// What became of a run of the first host's detail window against a second host's job record.
struct HeldSendRun {
    int iResult = -1;           // the first host's PrStartView
    bool bHeld = false;         // the second host's send of its record was held
    DWORD dwSecondCode = 1000;  // the second host's exit code
};

// The job record that the second host of RunWithHeldSend hands over unless it is given another
// request.
constexpr wchar_t kHeldJobRequest[] = L"3 4800 1";

// The first host runs its detail window; a second host, started with the request given (by
// default a job record of its own), holds the request's send to that window. Once the send is
// held, respond runs on the window's thread and sets go to let the send on; finish then runs on
// the driver's thread before the second host's end is awaited.
HeldSendRun RunWithHeldSend(const apitest::KlvCore& core,
                            const std::function<void(HWND hDlg, HANDLE hSecond, HANDLE hGo)>& respond,
                            const std::function<void(HANDLE hSecond)>& finish = {},
                            const std::wstring& request = kHeldJobRequest) {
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
                                     StartSecondHost(L"--start-view " + request + L" --hold-hand-over");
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
    PumpUntil(
        [&] {
            MSG msg;
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            return (stopEarly && stopEarly()) || HasEnded(hProcess);
        },
        20000, PostedMessages::Leave);
}

// A second host finds the running window in the printer's slot, and its request (a job record,
// the detail request of a user who asks for the window, or the popup) arrives just as that window
// ends (a suspend): the ending window refuses it, and the second host learns so and runs a window
// of its own instead of counting the request as taken.
TEST_F(StartViewTest, ARequestForAnEndingWindowIsRefusedAndItsHostRunsAWindowOfItsOwn) {
    for (const std::wstring request : {std::wstring(kHeldJobRequest), std::wstring(L"2"), std::wstring(L"1")}) {
        SCOPED_TRACE(request);
        bool bSecondPolls = false;
        const HeldSendRun run = RunWithHeldSend(
            m_core,
            [&](HWND hDlg, HANDLE hSecond, HANDLE hGo) {
                // The window ends; only then does the request come, while the window's loop has
                // not yet ended: the thread takes sent messages alone meanwhile.
                SendMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
                m_sim.ClearLog();
                SetEvent(hGo);
                // The ended window polls no more: a status query is the second host's.
                TakeSentMessagesUntilItEnds(hSecond,
                                            [&] { return bSecondPolls = !m_sim.Calls("TQGetStatus").empty(); });
            },
            [](HANDLE hSecond) {
                if (HWND hOwn = FindStatusWindowOf(GetProcessId(hSecond)))
                    PostMessageW(hOwn, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
            },
            request);
        EXPECT_EQ(0, run.iResult);
        EXPECT_TRUE(run.bHeld) << "the second host never handed its request over";
        EXPECT_TRUE(bSecondPolls) << "the second host counted the refused request as taken";
        EXPECT_EQ(0u, run.dwSecondCode);
        EXPECT_EQ(0u, StatusSlot());
    }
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
// after that window has ended and its host's PrStartView has returned: the send fails, and the
// second host, instead of counting the request as taken, checks the map again and runs a window
// of its own, for each kind of request (the popup, the detail request, the job record).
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
        PumpUntil([&] { return !m_sim.Calls("TQGetStatus").empty() || HasEnded(hSecond); }, 20000);
        EXPECT_FALSE(m_sim.Calls("TQGetStatus").empty()) << "the second host counted the request as taken";
        if (HWND hOwn = FindStatusWindowOf(GetProcessId(hSecond)))
            PostMessageW(hOwn, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
        EXPECT_EQ(0u, EndOfSecondHost(hSecond));
        EXPECT_EQ(0u, StatusSlot());
    }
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
                                           bShown = PumpUntil(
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
            ASSERT_TRUE(PumpUntil([&] { return (hDlg = FindStatusWindow()) != nullptr; }, 5000));
            bHiddenAtStart = IsWindowVisible(hDlg);
            dwCode = HandOverJobFromSecondHost(4800, L"1");
            bShown = PumpUntil(
                [&] { return IsWindowVisible(hDlg) && klvtest::DialogDriver::ItemText(hDlg, 300) == L"Letter"; },
                20000);
            klvtest::SaveScreenshot(L"startview_hidden_window_handed_job.png", hDlg);
            klvtest::DialogDriver::PressButton(hDlg, 308);  // stop the job
            bClosed = PumpUntil([&] { return !IsWindow(hDlg); }, 30000);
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
