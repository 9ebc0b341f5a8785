// The tray program as its own process (klvpanel.EXE in the sample install folder): one per
// printer, a twin start handing over and ending, /R ending the running one, and its log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrinterFixture.h"
#include "TrayDefs.h"
#include "TrayTestSupport.h"

using namespace traytest;

namespace {

constexpr wchar_t kProcessPrinter[] = L"KLV Tray Process";

// A started tray program; ended at the end of the scope when it still runs.
class TrayProcess {
public:
    explicit TrayProcess(const std::wstring& options) {
        std::wstring commandLine = L"\"" + InstallDir() + L"\\klvpanel.EXE\" " + options;
        STARTUPINFOW si{};
        si.cb = sizeof si;
        m_started =
            CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &m_pi);
    }
    ~TrayProcess() {
        if (!m_started) return;
        if (WaitForSingleObject(m_pi.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(m_pi.hProcess, 1);
            WaitForSingleObject(m_pi.hProcess, 5000);
        }
        CloseHandle(m_pi.hThread);
        CloseHandle(m_pi.hProcess);
    }
    TrayProcess(const TrayProcess&) = delete;
    TrayProcess& operator=(const TrayProcess&) = delete;
    bool Started() const { return m_started; }
    // TRUE when the process ended within the time.
    bool Ended(DWORD dwTimeoutMs = 15000) const {
        return WaitForSingleObject(m_pi.hProcess, dwTimeoutMs) == WAIT_OBJECT_0;
    }
    DWORD Id() const { return m_pi.dwProcessId; }

private:
    PROCESS_INFORMATION m_pi{};
    bool m_started = false;
};

// The tray window of a process; null when it has none.
HWND TrayWindowOf(DWORD dwProcessId) {
    HWND hWnd = nullptr;
    while ((hWnd = FindWindowExW(nullptr, hWnd, L"TrayIconWClass", L"KLV3 TrayIcon")) != nullptr) {
        DWORD pid = 0;
        GetWindowThreadProcessId(hWnd, &pid);
        if (pid == dwProcessId) return hWnd;
    }
    return nullptr;
}

// The spooler library (Wine's local print provider) cannot be loaded by the tray program while
// this lives, as at logon before the spooler is ready: every printer it asks for is unavailable to
// it. Answer() lets the spooler answer from then on.
class SpoolerNotReady {
public:
    SpoolerNotReady() { m_override.SetString(L""); }
    void Answer() const { m_override.Delete(); }

private:
    klvtest::ScopedRegValue m_override{HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\klvpanel.EXE\\DllOverrides",
                                       L"localspl"};
};

// The program's log, switched on for the scope, which tells how a start ended.
class TrayLog {
public:
    TrayLog() {
        m_switch.SetDword(1);
        DeleteFileW(m_path.c_str());
    }
    ~TrayLog() { DeleteFileW(m_path.c_str()); }
    TrayLog(const TrayLog&) = delete;
    TrayLog& operator=(const TrayLog&) = delete;
    std::string Text() const {
        const std::vector<uint8_t> bytes = klvtest::ReadFileBytes(m_path);
        return std::string(bytes.begin(), bytes.end());
    }
    bool Has(const char* line) const { return Text().find(line) != std::string::npos; }
    // How many lines hold the text.
    size_t Count(const char* line) const {
        const std::string text = Text();
        size_t n = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
        return n;
    }
    // Waits until the program's start has a result (or the program ended): TRUE when it found its
    // printer not available and runs, waiting for it.
    bool WaitsForThePrinter(const TrayProcess& program) const {
        return WaitFor([&] { return Has("StartUp() : Result") || program.Ended(0); }) &&
               Has("printer not available.") && Has("MainFrame.StartUp() : Result : 1");
    }

private:
    klvtest::ScopedRegValue m_switch{HKEY_CURRENT_USER, L"SOFTWARE\\Zorva\\KLV3", L"Z_KIC"};
    std::wstring m_path = klvtest::TempFolder() + L"\\klvtlog.LOG";
};

// A start with /R for the printer, as the library makes it: TRUE when it ended in time.
bool StartRemove(const std::wstring& printer) {
    CTrayCmdInfo removal;
    removal.m_fRemove = 1;
    if (!removal.Build(printer.c_str(), L"", L"KSI-100")) return false;
    const TrayProcess remove(CommandFileSwitches(removal, false));
    return remove.Started() && remove.Ended();
}

class TrayProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(klvprinters::InstallSampleDriver()); }
    void SetUp() override { ASSERT_TRUE(m_printer.Ok()); }

    klvprinters::ScopedTestPrinter m_printer{kProcessPrinter};
};

}  // namespace

TEST_F(TrayProgram, ATwinStartEndsAtOnceAndRemoveEndsTheFirst) {
    TrayProcess first(L"/P \"KLV Tray Process\"");
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(WaitFor([&] { return TrayWindowOf(first.Id()) != nullptr; }));
    ASSERT_TRUE(WaitFor([&] { return IsWindow(TrayWindowOf(first.Id())); }));

    TrayProcess twin(L"/P \"KLV Tray Process\"");
    ASSERT_TRUE(twin.Started());
    EXPECT_TRUE(twin.Ended());
    EXPECT_FALSE(first.Ended(500)) << "the first keeps running";

    TrayProcess remove(L"/P \"KLV Tray Process\" /R");
    ASSERT_TRUE(remove.Started());
    EXPECT_TRUE(remove.Ended());
    EXPECT_TRUE(first.Ended()) << "/R closes the running one";
}

TEST_F(TrayProgram, LogStartsAndEndsWithItsMarks) {
    const TrayLog log;
    TrayProcess remove(L"/P \"KLV Tray Process\" /R");
    ASSERT_TRUE(remove.Started());
    ASSERT_TRUE(remove.Ended());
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

    EXPECT_TRUE(StartRemove(name));
    EXPECT_TRUE(first.Ended()) << "/R closes the waiting one";
    EXPECT_EQ(RunValue(name), entry);
    EXPECT_TRUE(klvtest::FileExists(file));
    DeleteRunValue(name);
    DeleteFileW(file.c_str());
}

namespace {

// The tests that wait out one of the program's own periods (half a minute for the start's retry).
class TrayProgramWait : public TrayProgram {};

// A start from the printer's logon entry (a command file as the library writes it, naming no
// driver) made while the spooler does not answer for the tray program, with the program's log on.
// The command file goes at the end of the scope.
class LogonStartBeforeTheSpooler {
public:
    explicit LogonStartBeforeTheSpooler(const std::wstring& printer)
        : m_bBuilt(m_logon.Build(printer.c_str(), L"Ne02:", L"KSI-100")), m_program(Switches()) {}
    ~LogonStartBeforeTheSpooler() {
        DeleteFileW((std::wstring(m_logon.m_szTempFolder) + std::wstring(m_logon.m_szFileName)).c_str());
    }
    LogonStartBeforeTheSpooler(const LogonStartBeforeTheSpooler&) = delete;
    LogonStartBeforeTheSpooler& operator=(const LogonStartBeforeTheSpooler&) = delete;
    // TRUE when the program runs and waits for its printer.
    bool Waits() const { return m_bBuilt && m_program.Started() && m_log.WaitsForThePrinter(m_program); }
    // The switches of the logon entry, for another start from it.
    std::wstring Switches() const { return CommandFileSwitches(m_logon, true); }
    const TrayLog& Log() const { return m_log; }
    const SpoolerNotReady& Spooler() const { return m_spooler; }
    const TrayProcess& Program() const { return m_program; }

private:
    CTrayCmdInfo m_logon;
    bool m_bBuilt;
    TrayLog m_log;
    SpoolerNotReady m_spooler;
    TrayProcess m_program;
};

}  // namespace

// Any program of the desktop can post the start's retry timer message. While a logon start made
// before the spooler answers waits for its printer, more such messages than the start has tries
// use up none of them: it goes on waiting, and once the spooler answers, its own timer finds the
// printer and shows the icon.
TEST_F(TrayProgramWait, ForgedRetryTimerMessagesLeaveAWaitingStartItsTries) {
    const LogonStartBeforeTheSpooler start(kProcessPrinter);
    const TrayLog& log = start.Log();
    const TrayProcess& waiting = start.Program();
    ASSERT_TRUE(start.Waits()) << log.Text();
    const HWND hWnd = TrayWindowOf(waiting.Id());
    ASSERT_NE(hWnd, nullptr);

    constexpr size_t kForged = 25;  // the start has 20 tries
    for (size_t i = 0; i < kForged; ++i) PostMessageW(hWnd, WM_TIMER, TIMER_START_RETRY, 0);
    ASSERT_TRUE(WaitFor([&] { return log.Count("not the tick of timer : 5") == kForged || waiting.Ended(0); }))
        << log.Text();
    EXPECT_FALSE(waiting.Ended(0)) << log.Text();
    EXPECT_FALSE(IconShown(hWnd));

    start.Spooler().Answer();
    EXPECT_TRUE(WaitFor([&] { return IconShown(hWnd) || waiting.Ended(0); }, 60000)) << log.Text();
    EXPECT_TRUE(IconShown(hWnd));
    EXPECT_TRUE(StartRemove(kProcessPrinter));
    EXPECT_TRUE(waiting.Ended()) << "/R ends it";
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
            EXPECT_TRUE(second.Ended()) << "the waiting program holds the printer";
            EXPECT_TRUE(log.Has("MainFrame.StartUp() : Result : 0")) << "it ended at its check, not before";
            EXPECT_FALSE(waiting.Ended(0));
        }
        EXPECT_TRUE(StartRemove(name));
        EXPECT_TRUE(waiting.Ended()) << "/R ends the waiting one";
    }
}
