// The tray program as its own process (klvpanel.EXE in the sample install folder): one per
// printer, a twin start handing over and ending, /R ending the running one, and its log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrinterFixture.h"
#include "SharedPrinterMap.h"
#include "TrayDefs.h"
#include "TrayProcessSupport.h"
#include "TrayTestSupport.h"

using namespace traytest;

namespace {

constexpr wchar_t kProcessPrinter[] = L"KLV Tray Process";

class TrayProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(klvprinters::InstallSampleDriver()); }
    void SetUp() override { ASSERT_TRUE(m_printer.Ok()); }

    klvprinters::ScopedTestPrinter m_printer{kProcessPrinter};
};

// A message box of the program (a top-level dialog of its process); null when none shows.
HWND MessageBoxOf(DWORD dwProcessId) {
    HWND hWnd = nullptr;
    while ((hWnd = FindWindowExW(nullptr, hWnd, L"#32770", nullptr)) != nullptr) {
        DWORD pid = 0;
        GetWindowThreadProcessId(hWnd, &pid);
        if (pid == dwProcessId && IsWindowVisible(hWnd)) return hWnd;
    }
    return nullptr;
}

// TRUE when the thread of the window runs the system's move loop for it.
bool InMoveLoop(HWND hWnd) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(hWnd, nullptr), &info) && (info.flags & GUI_INMOVESIZE) &&
           info.hwndMoveSize == hWnd;
}

}  // namespace

// The user drags one of the program's message boxes (its launcher, a file that is no program,
// cannot be started) when a /R ends the program: the drag's loop drops the quit that the
// window's end posts, and the program ends all the same.
TEST_F(TrayProgram, ARemoveWhileTheUserDragsAMessageBoxEndsTheProgram) {
    const auto variant =
        TrayDriverVariant(L"KLV Tray No Launcher", {{"Z_KRUN", "DRIVERDIR+\"\\KLVSMPL\\KLVSMPL.PRF\""}});
    ASSERT_TRUE(variant->Ok());
    const std::wstring name = L"KLV Tray No Launcher P";
    const klvprinters::ScopedTestPrinter printer(name, L"KLV Tray No Launcher");
    ASSERT_TRUE(printer.Ok());
    const TrayLog log;
    TrayProcess program(L"/P \"" + name + L"\"");
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(log.WaitForLine(program, "MainFrame.StartUp() : Result : 1")) << log.Text();
    const HWND hTray = TrayWindowOf(program.Id());
    ASSERT_NE(hTray, nullptr);
    PostMessageW(hTray, WM_COMMAND, IDM_PRINTER_STATUS, 0);
    HWND hBox = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (hBox = MessageBoxOf(program.Id())) != nullptr; }, 15000)) << log.Text();
    PostMessageW(hBox, WM_SYSCOMMAND, SC_MOVE, 0);
    ASSERT_TRUE(PumpUntil([&] { return InMoveLoop(hBox); }, 15000));

    EXPECT_TRUE(StartRemove(name, log));
    EXPECT_TRUE(program.EndedCleanly(log)) << "the program runs on without its window\n" << log.Text();
}

// The twin hands its icon choice to the first by a posted message and ends. A timer message of
// no timer set, posted after the twin ended, is logged by the first once the twin's message
// before it was handled: the first then still runs.
TEST_F(TrayProgram, ATwinStartEndsAtOnceAndRemoveEndsTheFirst) {
    const TrayLog log;
    TrayProcess first(L"/P \"KLV Tray Process\"");
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(PumpUntil([&] { return TrayWindowOf(first.Id()) != nullptr; }, 15000));
    const HWND hFirst = TrayWindowOf(first.Id());
    ASSERT_TRUE(PumpUntil([&] { return IsWindow(hFirst); }, 15000));

    TrayProcess twin(L"/P \"KLV Tray Process\"");
    ASSERT_TRUE(twin.Started());
    EXPECT_TRUE(twin.EndedCleanly(log));
    ASSERT_TRUE(PostMessageW(hFirst, WM_TIMER, TIMER_ICON_RETRY, 0));
    EXPECT_TRUE(log.WaitForLine(first, "not the tick of timer : 6")) << "the first keeps running\n" << log.Text();
    EXPECT_FALSE(first.Ended(0));

    TrayProcess remove(L"/P \"KLV Tray Process\" /R");
    ASSERT_TRUE(remove.Started());
    EXPECT_TRUE(remove.EndedCleanly(log));
    EXPECT_TRUE(first.EndedCleanly(log)) << "/R closes the running one";
}

TEST_F(TrayProgram, LogStartsAndEndsWithItsMarks) {
    const TrayLog log;
    TrayProcess remove(L"/P \"KLV Tray Process\" /R");
    ASSERT_TRUE(remove.Started());
    ASSERT_TRUE(remove.EndedCleanly(log));
    std::string text = log.Text();
    ASSERT_FALSE(text.empty());
    const std::string firstLine = text.substr(0, text.find('\n'));
    text.erase(text.find_last_not_of("\r\n") + 1);
    const std::string lastLine = text.substr(text.find_last_of('\n') + 1);
    EXPECT_NE(firstLine.find("***** LOG START ******"), std::string::npos) << firstLine;
    EXPECT_NE(lastLine.find("***** LOG END ******"), std::string::npos) << lastLine;
    EXPECT_NE(text.find("cmdInfo.m_fRemove : 1"), std::string::npos);
}

// Started at logon by its entry (a command file with /P, /O and /M, no driver) for a connection
// whose print server does not answer, the program runs and waits for the printer; a start with
// /R, as the library makes it, ends it, and the entry and its command file stay.
TEST_F(TrayProgram, ALogonStartForAnOfflineConnectionWaitsUntilARemoveEndsIt) {
    const klvprinters::ScopedOfflineConnection connection(L"h2offline", L"KLV Tray Process Remote");
    ASSERT_TRUE(connection.Ok());
    const std::wstring name = connection.Name();
    CTrayCmdInfo logon;
    ASSERT_TRUE(logon.Build(name.c_str(), L"Ne02:", L"KSI-100"));
    const std::wstring file = std::wstring(logon.m_szTempFolder) + std::wstring(logon.m_szFileName);
    const std::wstring entry = L"\"" + InstallDir() + L"\\klvpanel.EXE\" /FU \"" + file + L"\" /EF \"HKCU\"";
    SetRunValue(name, entry);

    const TrayLog log;
    TrayProcess first(CommandFileSwitches(logon, true));
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(log.WaitsForThePrinter(first)) << log.Text();

    EXPECT_TRUE(StartRemove(name, log));
    EXPECT_TRUE(first.EndedCleanly(log)) << "/R closes the waiting one";
    EXPECT_EQ(RunValue(name), entry);
    EXPECT_TRUE(klvtest::FileExists(file));
    DeleteRunValue(name);
    DeleteFileW(file.c_str());
}

namespace {

constexpr wchar_t kProcessRemove[] = L"/P \"KLV Tray Process\" /R";

// A start with /R made while the spooler does not answer for it: it names the default map and
// claims no slot there. Success when it ended cleanly.
::testing::AssertionResult RemoveWhileTheSpoolerDoesNotAnswer(const TrayLog& log) {
    const TrayProcess remove(kProcessRemove);
    EXPECT_TRUE(remove.Started());
    ::testing::AssertionResult ended = remove.EndedCleanly(log);
    EXPECT_TRUE(log.Has(remove, "map : KlvV5MapFile_Ink")) << "the spooler answered it\n" << log.Text();
    EXPECT_FALSE(log.Has(remove, "CheckMapPrinter")) << "it claimed a slot\n" << log.Text();
    return ended;
}

}  // namespace

// While the spooler does not answer, a start with /R cannot name the map the printer's driver
// names. It ends the printer's program all the same: one recorded in the driver's map (started
// while the spooler answered), and one recorded in the default map (a logon start made before the
// spooler answered, waiting for its printer). The program releases its record as it ends.
TEST_F(TrayProgram, ARemoveWhileTheSpoolerDoesNotAnswerEndsTheProgramWhicheverMapHoldsIt) {
    {
        SCOPED_TRACE("the driver's map");
        const TrayLog log;
        const TrayProcess program(L"/P \"KLV Tray Process\"");
        ASSERT_TRUE(program.Started());
        ASSERT_TRUE(log.WaitForLine(program, "MainFrame.StartUp() : Result : 1")) << log.Text();
        ASSERT_EQ(FindMapPrinterTray(L"KLVSampleMap", kProcessPrinter), TrayWindowOf(program.Id()));
        const SpoolerNotReady spooler;
        EXPECT_TRUE(RemoveWhileTheSpoolerDoesNotAnswer(log));
        EXPECT_TRUE(program.EndedCleanly(log)) << "one /R ends it\n" << log.Text();
        EXPECT_EQ(FindMapPrinterTray(L"KLVSampleMap", kProcessPrinter), nullptr);
    }
    {
        SCOPED_TRACE("the default map");
        const LogonStartBeforeTheSpooler start(kProcessPrinter);
        const TrayLog& log = start.Log();
        ASSERT_TRUE(start.Waits()) << log.Text();
        ASSERT_EQ(FindMapPrinterTray(kDefaultPrinterMapName, kProcessPrinter), TrayWindowOf(start.Program().Id()));
        EXPECT_TRUE(RemoveWhileTheSpoolerDoesNotAnswer(log));
        EXPECT_TRUE(start.Program().EndedCleanly(log)) << "one /R ends it\n" << log.Text();
        EXPECT_EQ(FindMapPrinterTray(kDefaultPrinterMapName, kProcessPrinter), nullptr);
    }
}

// A start with /R that finds the printer's program in no map it can name asks the tray windows;
// when the program cannot answer (its thread stopped), the /R ends without ending it and its log
// says so. Once the program runs again, a /R ends it.
TEST_F(TrayProgram, ARemoveThatGetsNoAnswerSaysSoInItsLog) {
    const TrayLog log;
    const TrayProcess program(L"/P \"KLV Tray Process\"");
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(log.WaitForLine(program, "MainFrame.StartUp() : Result : 1")) << log.Text();
    const SpoolerNotReady spooler;
    program.Suspend();
    {
        const TrayProcess remove(kProcessRemove);
        ASSERT_TRUE(remove.Started());
        EXPECT_TRUE(remove.EndedCleanly(log));
        EXPECT_TRUE(log.Has(remove, "no answer from tray window")) << log.Text();
        EXPECT_TRUE(log.Has(remove, "EndPrinterProgram : not ended: a tray window did not answer")) << log.Text();
    }
    program.Resume();
    EXPECT_TRUE(RemoveWhileTheSpoolerDoesNotAnswer(log));
    EXPECT_TRUE(program.EndedCleanly(log)) << "a /R ends it once it answers\n" << log.Text();
}

// Any program of the desktop can post the start's retry timer message. While a logon start made
// before the spooler answers waits for its printer, more such messages than the start has tries
// use up none of them: it goes on waiting, and once the spooler answers, its own timer finds the
// printer and shows the icon.
TEST_F(TrayProgram, ForgedRetryTimerMessagesLeaveAWaitingStartItsTries) {
    const LogonStartBeforeTheSpooler start(kProcessPrinter, kQuickRetryTrayProgram);
    const TrayLog& log = start.Log();
    const TrayProcess& waiting = start.Program();
    ASSERT_TRUE(start.Waits()) << log.Text();
    const HWND hWnd = TrayWindowOf(waiting.Id());
    ASSERT_NE(hWnd, nullptr);

    constexpr size_t kForged = 25;  // the start has 20 tries
    for (size_t i = 0; i < kForged; ++i) PostMessageW(hWnd, WM_TIMER, TIMER_START_RETRY, 0);
    ASSERT_TRUE(PumpUntil([&] { return log.Count("not the tick of timer : 5") == kForged || waiting.Ended(0); }, 15000))
        << log.Text();
    EXPECT_FALSE(waiting.Ended(0)) << log.Text();
    EXPECT_FALSE(IconShown(hWnd));

    start.Spooler().Answer();
    EXPECT_TRUE(PumpUntil([&] { return IconShown(hWnd) || waiting.Ended(0); }, kQuickStartRetryMs + 30000))
        << log.Text();
    EXPECT_TRUE(IconShown(hWnd));
    EXPECT_TRUE(StartRemove(kProcessPrinter, log));
    EXPECT_TRUE(waiting.EndedCleanly(log)) << "/R ends it";
}

// A logon start made before the spooler answers (its spooler library cannot be loaded yet, as
// at logon before the spooler is ready) waits for its printer without knowing the printer's
// driver, and so registers before it knows the map the driver names. Once the spooler answers, a
// start made for the printer finds the waiting program all the same: a second start, from the
// logon entry again or from the icon registration, hands over and ends, and a start with /R ends
// the waiting one.
TEST_F(TrayProgram, AStartOnceThePrinterAnswersFindsTheProgramThatWaitedForIt) {
    const std::wstring name = L"KLV Tray Process Later";
    struct Case {
        const char* label;
        bool bSecond;      // a second start before the /R
        int fIconInstall;  // ... from the icon registration, else from the logon entry
    };
    for (const Case& c :
         {Case{"a remove", false, 0}, Case{"the logon entry again", true, 0}, Case{"the icon registration", true, 1}}) {
        SCOPED_TRACE(c.label);
        const klvprinters::ScopedTestPrinter printer(name);
        ASSERT_TRUE(printer.Ok());
        const LogonStartBeforeTheSpooler start(name);
        const TrayLog& log = start.Log();
        const TrayProcess& waiting = start.Program();
        ASSERT_TRUE(start.Waits()) << log.Text();
        start.Spooler().Answer();

        if (c.bSecond) {
            std::wstring switches = start.Switches();
            CTrayCmdInfo registration;
            if (c.fIconInstall) {
                registration.m_fIconInstall = 1;
                ASSERT_TRUE(registration.Build(name.c_str(), L"", L"KSI-100"));
                switches = CommandFileSwitches(registration, false);
            }
            TrayProcess second(switches);
            ASSERT_TRUE(second.Started());
            EXPECT_TRUE(second.EndedCleanly(log)) << "the waiting program holds the printer";
            EXPECT_TRUE(log.Has("MainFrame.StartUp() : Result : 0")) << "it ended at its check, not before";
            EXPECT_FALSE(waiting.Ended(0));
        }
        EXPECT_TRUE(StartRemove(name, log));
        EXPECT_TRUE(waiting.EndedCleanly(log)) << "/R ends the waiting one";
    }
}
