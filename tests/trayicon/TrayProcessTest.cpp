// The tray program as its own process (klvpanel.EXE in the sample install folder): one per
// printer, a twin start handing over and ending, /R ending the running one, and its log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrinterFixture.h"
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
    klvtest::ScopedRegValue logSwitch(HKEY_CURRENT_USER, L"SOFTWARE\\Zorva\\KLV3", L"Z_KIC");
    logSwitch.SetDword(1);
    const std::wstring log = klvtest::TempFolder() + L"\\klvtlog.LOG";
    DeleteFileW(log.c_str());
    TrayProcess remove(L"/P \"KLV Tray Process\" /R");
    ASSERT_TRUE(remove.Started());
    ASSERT_TRUE(remove.Ended());
    std::vector<uint8_t> bytes = klvtest::ReadFileBytes(log);
    std::string text(bytes.begin(), bytes.end());
    ASSERT_FALSE(text.empty());
    const std::string firstLine = text.substr(0, text.find('\n'));
    text.erase(text.find_last_not_of("\r\n") + 1);
    const std::string lastLine = text.substr(text.find_last_of('\n') + 1);
    EXPECT_NE(firstLine.find("***** LOG START ******"), std::string::npos) << firstLine;
    EXPECT_NE(lastLine.find("***** LOG END ******"), std::string::npos) << lastLine;
    EXPECT_NE(text.find("cmdInfo.m_fRemove : 1"), std::string::npos);
    DeleteFileW(log.c_str());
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

    // The program's log tells how its start ended.
    klvtest::ScopedRegValue logSwitch(HKEY_CURRENT_USER, L"SOFTWARE\\Zorva\\KLV3", L"Z_KIC");
    logSwitch.SetDword(1);
    const std::wstring log = klvtest::TempFolder() + L"\\klvtlog.LOG";
    DeleteFileW(log.c_str());
    const auto logText = [&] {
        const std::vector<uint8_t> bytes = klvtest::ReadFileBytes(log);
        return std::string(bytes.begin(), bytes.end());
    };

    TrayProcess first(CommandFileSwitches(logon, true));
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(WaitFor([&] { return logText().find("StartUp() : Result") != std::string::npos || first.Ended(0); }));
    EXPECT_NE(logText().find("printer not available."), std::string::npos);
    ASSERT_NE(logText().find("MainFrame.StartUp() : Result : 1"), std::string::npos) << "it waits for the printer";

    CTrayCmdInfo removal;
    removal.m_fRemove = 1;
    ASSERT_TRUE(removal.Build(name.c_str(), L"", L"KSI-100"));
    TrayProcess remove(CommandFileSwitches(removal, false));
    ASSERT_TRUE(remove.Started());
    EXPECT_TRUE(remove.Ended());
    EXPECT_TRUE(first.Ended()) << "/R closes the waiting one";
    EXPECT_EQ(RunValue(name), entry);
    EXPECT_TRUE(klvtest::FileExists(file));
    DeleteRunValue(name);
    DeleteFileW(file.c_str());
    DeleteFileW(log.c_str());
}
