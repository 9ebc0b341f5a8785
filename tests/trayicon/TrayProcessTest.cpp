// The tray program as its own process (klvpanel.EXE in the sample install folder): one per
// printer, a twin start handing over and ending, /R ending the running one, its log, and starts
// whose printer begins to answer while they start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Owners.h"
#include "PrinterFixture.h"
#include "SharedPrinterMap.h"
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
        CTrayCmdInfo logon;
        ASSERT_TRUE(logon.Build(name.c_str(), L"Ne02:", L"KSI-100"));
        const std::wstring logonFile = std::wstring(logon.m_szTempFolder) + std::wstring(logon.m_szFileName);

        const TrayLog log;
        const SpoolerNotReady spooler;
        TrayProcess waiting(CommandFileSwitches(logon, true));
        ASSERT_TRUE(waiting.Started());
        ASSERT_TRUE(log.WaitsForThePrinter(waiting)) << log.Text();
        spooler.Answer();

        if (c.bSecond) {
            std::wstring switches = CommandFileSwitches(logon, true);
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
        DeleteFileW(logonFile.c_str());
    }
}

namespace {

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
class TraySlotLockHold {
public:
    TraySlotLockHold() : m_mutex(CreateMutexW(nullptr, FALSE, kTraySlotLockName)) {
        m_bHeld = m_mutex && WaitForSingleObject(m_mutex.Get(), 5000) == WAIT_OBJECT_0;
    }
    ~TraySlotLockHold() { Release(); }
    TraySlotLockHold(const TraySlotLockHold&) = delete;
    TraySlotLockHold& operator=(const TraySlotLockHold&) = delete;
    bool Held() const { return m_bHeld; }
    void Release() {
        if (m_bHeld) ReleaseMutex(m_mutex.Get());
        m_bHeld = false;
    }

private:
    CScopedHandle m_mutex;
    bool m_bHeld = false;
};

// The logon entry's command file of the printer (/P, /O, /M, no driver); deleted at the end.
class LogonCommandFile {
public:
    explicit LogonCommandFile(const wchar_t* printer) { m_ok = m_writer.Build(printer, L"Ne02:", L"KSI-100"); }
    ~LogonCommandFile() {
        DeleteFileW((std::wstring(m_writer.m_szTempFolder) + std::wstring(m_writer.m_szFileName)).c_str());
    }
    LogonCommandFile(const LogonCommandFile&) = delete;
    LogonCommandFile& operator=(const LogonCommandFile&) = delete;
    bool Ok() const { return m_ok; }
    std::wstring Switches() const { return CommandFileSwitches(m_writer, true); }

private:
    CTrayCmdInfo m_writer;
    bool m_ok = false;
};

}  // namespace

// A logon start finds its printer unavailable (the spooler not ready), so its driver is not
// known; the printer answers during the start wait (here the longer one of a start that finds
// another tray window), and the start learns the driver then: it binds the driver, and its menu
// has the driver's ink-order item.
TEST_F(TrayProgram, AStartWhosePrinterAnswersDuringTheStartWaitBindsTheDriver) {
    const OtherTrayWindow other;
    ASSERT_TRUE(other.Ok());
    const LogonCommandFile logon(kProcessPrinter);
    ASSERT_TRUE(logon.Ok());
    const TrayLog log;
    const SpoolerNotReady spooler;
    TrayProcess program(logon.Switches());
    ASSERT_TRUE(program.Started());
    // The start's last line before its wait.
    ASSERT_TRUE(log.WaitForLine(program, "cmdInfo.m_fIconInstall")) << log.Text();
    spooler.Answer();
    ASSERT_TRUE(log.WaitForLine(program, "StartUp() : Result")) << log.Text();
    ASSERT_FALSE(log.Has(program, "printer not available.")) << "the spooler answered only after the wait";
    EXPECT_TRUE(log.Has(program, "MainFrame.StartUp() : Result : 1")) << log.Text();
    EXPECT_TRUE(log.Has(program, "CMainFrame::AddExMenu : item : Order Ink")) << log.Text();
    EXPECT_TRUE(StartRemove(kProcessPrinter));
    EXPECT_TRUE(program.Ended()) << "/R ends it";
}

// A logon start asks for its map while the spooler does not answer (the default map), and the
// printer answers before the start claims its slot there (the start held at the claim's lock):
// the start records its window where it claimed the slot and moves the claim into the driver's
// map once it knows the driver, so that a later start finds it and ends, and /R ends it.
TEST_F(TrayProgram, AStartWhosePrinterAnswersBeforeItsClaimIsFoundByTheNext) {
    const LogonCommandFile logon(kProcessPrinter);
    ASSERT_TRUE(logon.Ok());
    const TrayLog log;
    const SpoolerNotReady spooler;
    TraySlotLockHold hold;
    ASSERT_TRUE(hold.Held());
    TrayProcess program(logon.Switches());
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(log.WaitForLine(program, "DuplicationChk : map : KlvV5MapFile_Ink")) << log.Text();
    spooler.Answer();
    hold.Release();
    ASSERT_TRUE(log.WaitForLine(program, "StartUp() : Result")) << log.Text();
    EXPECT_TRUE(log.Has(program, "MainFrame.StartUp() : Result : 1")) << log.Text();

    TrayProcess second(logon.Switches());
    ASSERT_TRUE(second.Started());
    EXPECT_TRUE(second.Ended()) << "the first program holds the printer";
    EXPECT_TRUE(log.Has(second, "MainFrame.StartUp() : Result : 0")) << log.Text();
    EXPECT_FALSE(program.Ended(0));
    EXPECT_TRUE(StartRemove(kProcessPrinter));
    EXPECT_TRUE(program.Ended()) << "/R ends the first";
}
