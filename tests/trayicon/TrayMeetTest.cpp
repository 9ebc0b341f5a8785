// Real tray programs of one printer whose starts meet: a start that waited for its printer while
// the printer's program runs, a start after one that died in its claim, and starts whose printer
// begins to answer while they start.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Owners.h"
#include "PrinterFixture.h"
#include "SharedPrinterMap.h"
#include "TrayProcessSupport.h"
#include "TrayTestSupport.h"

using namespace traytest;

namespace {

constexpr wchar_t kMeetPrinter[] = L"KLV Tray Meet";
constexpr wchar_t kMeetStart[] = L"/P \"KLV Tray Meet\"";
// A bound well beyond the quick program's question again for an unavailable printer.
constexpr DWORD kRetryBoundMs = kQuickStartRetryMs + 30000;

// A window like another printer's tray program: a start that finds one waits longer before it
// asks for its printer's driver again (1.6 s instead of 0.1 s).
class OtherTrayWindow {
public:
    OtherTrayWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"TrayIconWClass";
        RegisterClassW(&wc);
        m_hWnd = CreateWindowExW(0, wc.lpszClassName, L"KLV3 TrayIcon", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                 wc.hInstance, nullptr);
    }
    ~OtherTrayWindow() {
        if (m_hWnd) DestroyWindow(m_hWnd);
    }
    OtherTrayWindow(const OtherTrayWindow&) = delete;
    OtherTrayWindow& operator=(const OtherTrayWindow&) = delete;
    bool Ok() const { return m_hWnd != nullptr; }

private:
    HWND m_hWnd = nullptr;
};

// The session's lock of the tray programs' claims, held by the test until Release().
class PrinterMapLockHold {
public:
    PrinterMapLockHold() : m_mutex(CreateMutexW(nullptr, FALSE, kPrinterMapLockName)) {
        m_bHeld = m_mutex && WaitForSingleObject(m_mutex.Get(), 5000) == WAIT_OBJECT_0;
    }
    ~PrinterMapLockHold() { Release(); }
    PrinterMapLockHold(const PrinterMapLockHold&) = delete;
    PrinterMapLockHold& operator=(const PrinterMapLockHold&) = delete;
    bool Held() const { return m_bHeld; }
    void Release() {
        if (m_bHeld) ReleaseMutex(m_mutex.Get());
        m_bHeld = false;
    }

private:
    CScopedHandle m_mutex;
    bool m_bHeld = false;
};

class TrayMeet : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(klvprinters::InstallSampleDriver()); }
    void SetUp() override { ASSERT_TRUE(m_printer.Ok()); }

    // A start goes on from a wait of its own (the start wait, the wait for the claims' lock) by
    // itself, so a test cannot hold it there: a test of a meeting in such a wait runs rounds, each
    // with a fresh start that sets the flag when it met, until one meets, up to five or a failure.
    // TRUE when one met.
    template <class Round>
    bool MeetInARound(Round round) {
        constexpr int kRounds = 5;
        bool bMet = false;
        for (int i = 0; i < kRounds && !bMet && !HasFailure(); ++i) {
            SCOPED_TRACE(i);
            round(bMet);
        }
        return bMet;
    }

    klvprinters::ScopedTestPrinter m_printer{kMeetPrinter};
};

}  // namespace

// The printer's program runs, recorded in the driver's map. A logon start made while the spooler
// does not answer for it claims the default map and waits for the printer; when the printer
// answers (at the start's next question, after the retry period), the start learns the driver,
// finds the printer's program in the driver's map, hands over and ends without an icon.
TEST_F(TrayMeet, AStartThatWaitedForThePrinterFindsItsProgramInTheDriversMap) {
    const TrayLog log;
    TrayProcess first(kMeetStart);
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(log.WaitForLine(first, "MainFrame.StartUp() : Result : 1")) << log.Text();

    const LogonStartBeforeTheSpooler start(kMeetPrinter, kQuickRetryTrayProgram);
    const TrayLog& startLog = start.Log();
    const TrayProcess& waiting = start.Program();
    ASSERT_TRUE(start.Waits()) << startLog.Text();
    start.Spooler().Answer();
    EXPECT_TRUE(waiting.EndedCleanly(startLog, kRetryBoundMs)) << "it hands over once the printer answers";
    EXPECT_FALSE(startLog.Has(waiting, "CMainFrame::AddExMenu")) << "it made no icon and menu";
    EXPECT_FALSE(first.Ended(0));
    EXPECT_TRUE(StartRemove(kMeetPrinter, log));
    EXPECT_TRUE(first.EndedCleanly(log)) << "/R ends the printer's program";
}

// A start that died in its claim, holding the lock (its mutex abandoned, its placeholder left in
// the driver's map): the next start takes the lock and the slot over and runs, a start after it
// finds it, and /R ends it.
TEST_F(TrayMeet, AStartThatDiedInItsClaimLeavesTheSlotToTheNext) {
    const CScopedHandle map(CreatePrinterMap(L"KLVSampleMap"));
    ASSERT_TRUE(map.IsValid());
    const CScopedHandle lock(CreateMutexW(nullptr, FALSE, kPrinterMapLockName));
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
    EXPECT_FALSE(log.Has(program, "printer map lock not had")) << "an abandoned lock is taken";
    EXPECT_TRUE(PumpUntil(
        [&] { return FindMapPrinterTray(L"KLVSampleMap", kMeetPrinter) == TrayWindowOf(program.Id()); }, 15000));

    TrayProcess twin(kMeetStart);
    ASSERT_TRUE(twin.Started());
    EXPECT_TRUE(twin.EndedCleanly(log)) << "the program holds the printer";
    EXPECT_TRUE(StartRemove(kMeetPrinter, log));
    EXPECT_TRUE(program.EndedCleanly(log)) << "/R ends it";
}

// A logon start finds its printer unavailable (the spooler not ready), so its driver is not
// known; the printer answers during the start wait (here the longer one of a start that finds
// another tray window), and the start learns the driver then: it binds the driver, and its menu
// has the driver's ink-order item. The start's wait is its own, so the test cannot hold the start
// in it: a start that the spooler's answer reached only after its wait (its log tells) is ended,
// and a fresh one tried, up to five.
TEST_F(TrayMeet, AStartWhosePrinterAnswersDuringTheStartWaitBindsTheDriver) {
    const OtherTrayWindow other;
    ASSERT_TRUE(other.Ok());
    EXPECT_TRUE(MeetInARound([&](bool& bMet) {
        const LogonStartBeforeTheSpooler start(kMeetPrinter);
        const TrayLog& log = start.Log();
        const TrayProcess& program = start.Program();
        ASSERT_TRUE(start.Started());
        // The start's last line before its wait.
        ASSERT_TRUE(log.WaitForLine(program, "cmdInfo.m_fIconInstall")) << log.Text();
        start.Spooler().Answer();
        ASSERT_TRUE(log.WaitForLine(program, "StartUp() : Result")) << log.Text();
        bMet = !log.Has(program, "printer not available.");
        if (bMet) {
            EXPECT_TRUE(log.Has(program, "MainFrame.StartUp() : Result : 1")) << log.Text();
            EXPECT_TRUE(log.Has(program, "CMainFrame::AddExMenu : item : Order Ink")) << log.Text();
        }
        EXPECT_TRUE(StartRemove(kMeetPrinter, log));
        EXPECT_TRUE(program.EndedCleanly(log)) << "/R ends it";
    })) << "the spooler answered only after the start wait in every round";
}

// A logon start asks for its map while the spooler does not answer (the default map), and the
// printer answers before the start claims its slot there (the start held at the claim's lock):
// the start records its window where it claimed the slot and moves the claim into the driver's
// map once it knows the driver, so that a later start finds it and ends, and /R ends it. The start
// waits for the lock only so long (its log tells when it went on without it): such a round is
// ended and a fresh start tried, up to five.
TEST_F(TrayMeet, AStartWhosePrinterAnswersBeforeItsClaimIsFoundByTheNext) {
    EXPECT_TRUE(MeetInARound([&](bool& bMet) {
        PrinterMapLockHold hold;
        ASSERT_TRUE(hold.Held());
        const LogonStartBeforeTheSpooler start(kMeetPrinter);
        const TrayLog& log = start.Log();
        const TrayProcess& program = start.Program();
        ASSERT_TRUE(start.Started());
        ASSERT_TRUE(log.WaitForLine(program, "DuplicationChk : map : KlvV5MapFile_Ink")) << log.Text();
        start.Spooler().Answer();
        hold.Release();
        ASSERT_TRUE(log.WaitForLine(program, "StartUp() : Result")) << log.Text();
        bMet = !log.Has(program, "printer map lock not had");
        if (bMet) {
            EXPECT_TRUE(log.Has(program, "MainFrame.StartUp() : Result : 1")) << log.Text();
            TrayProcess second(start.Switches());
            ASSERT_TRUE(second.Started());
            EXPECT_TRUE(second.EndedCleanly(log)) << "the first program holds the printer";
            EXPECT_TRUE(log.Has(second, "MainFrame.StartUp() : Result : 0")) << log.Text();
            EXPECT_FALSE(program.Ended(0));
        }
        EXPECT_TRUE(StartRemove(kMeetPrinter, log));
        EXPECT_TRUE(program.EndedCleanly(log)) << "/R ends the first";
    })) << "the start went on without the lock in every round";
}
