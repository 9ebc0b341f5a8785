// The agent wait dialog: the switch through the agent-control library or the set-up program
// "tqapiset.exe", the answer that closes it, the answer limit and the command line.
#include <gtest/gtest.h>

#include <cstdio>

#include "AgentFixture.h"
#include "CWaitDlg.h"
#include "DialogDriver.h"
#include "ProgramRecords.h"
#include "Screenshot.h"
#include "TestSupport.h"

using klvagent::ScopedAgentPrinter;
using klvtest::DialogDriver;

namespace {

constexpr wchar_t kTqApiInfoKey[] = L"Software\\Zorva\\TQAPIInfo";
constexpr wchar_t kSetupProgram[] = L"tqapiset.exe";

std::wstring SetupFolder() { return klvtest::TestbedDir() + L"\\tqapiinfo"; }

// Hex digits without prefix or leading zeros, so a null window comes out as "0".
std::wstring Hex(ULONG_PTR value) {
    wchar_t text[32];
    std::swprintf(text, 32, L"%llx", static_cast<unsigned long long>(value));
    return text;
}

// The exact line expected for the set-up program, compared as a whole, so the two blanks before
// /Agt count. A null window and agent "Off" give the ending "/Ret=WM:0;40a  /Agt=Off".
std::wstring SetupLine(const std::wstring& folder, HWND hWnd, const wchar_t* agent) {
    return L"\"" + folder + L"\\tqapiset.exe\" /Act=Ch /TQP=A:NC /Ret=WM:" + Hex(reinterpret_cast<ULONG_PTR>(hWnd)) +
           L";40a  /Agt=" + agent;
}

// Each test chooses its way through the printer's options: with the defaults the control library
// makes the switch, and with wardelType 0 the set-up program named by InstallDir is used. The
// store shows the library's calls and the records show the program's starts, so a test can also
// check that the other way was left alone.
class AgentWaitDlgTest : public ::testing::Test {
protected:
    // Every test starts without a set-up folder, whatever the machine has registered; a test that
    // needs one sets it itself.
    void SetUp() override { installDir.Delete(); }

    // Runs the dialog under the driver; the drive function gets the dialog's window. Without
    // one, the dialog may end before the driver could see it.
    int RunDialog(CWaitDlg& dlg, const std::function<void(DialogDriver&, HWND)>& drive = {}) {
        DialogDriver driver(15000);
        return driver.Run([&] { return static_cast<int>(dlg.DoModal()); },
                          [&](DialogDriver& d) {
                              if (!drive) return;
                              HWND hDlg = d.WaitForDialog();
                              // This leaves just the lambda: the drive function is skipped, and
                              // the test goes on with the result of Run.
                              ASSERT_TRUE(hDlg);
                              drive(d, hDlg);
                          });
    }

    klvagent::ScopedAgentStore store;
    klvtest::ProgramRecords records;
    klvtest::ScopedRegValue installDir{HKEY_LOCAL_MACHINE, kTqApiInfoKey, L"InstallDir"};
};

TEST_F(AgentWaitDlgTest, ControlLibrarySwitchesTheAgentOnAndItsAnswerClosesTheDialog) {
    ScopedAgentPrinter printer(L"Wait Library", {});
    ASSERT_TRUE(printer.Ok());
    // The first tick is the driver's: the dialog is looked at before the switch.
    CWaitDlg dlg(printer.Driver().c_str(), printer.Printer().c_str(), klvprinters::SampleResourceLibrary().c_str(),
                 nullptr, {.uFirstTickMs = 60000, .uAnswerLimitMs = 60000});
    ASSERT_TRUE(dlg.HasTemplate());
    dlg.SetMode(CWaitDlg::kModeOn);
    const int nResult = RunDialog(dlg, [&](DialogDriver& d, HWND hDlg) {
        EXPECT_EQ(L"Monitoring Preferences", DialogDriver::Text(hDlg));
        EXPECT_EQ(L"Changing the monitoring of shared printers. Please wait...",
                  DialogDriver::ItemText(hDlg, CWaitDlg::IDC_MESSAGE));
        EXPECT_EQ(0, GetWindowLongPtrW(hDlg, GWL_STYLE) & WS_MINIMIZEBOX);
        // The menu is read on the dialog's own thread; the drive function runs beside it.
        d.OnUiThread([&] {
            HMENU hMenu = GetSystemMenu(hDlg, FALSE);
            EXPECT_TRUE(GetMenuState(hMenu, SC_CLOSE, MF_BYCOMMAND) & MF_DISABLED);
            EXPECT_TRUE(GetMenuState(hMenu, SC_MINIMIZE, MF_BYCOMMAND) & MF_GRAYED);
        });
        EXPECT_TRUE(klvtest::SaveScreenshot(L"agent_wait_dialog.png", hDlg));
        EXPECT_TRUE(store.Calls().empty());
        // Takes the place of the first tick, which is set to a minute and would come after the
        // driver's 15 seconds. The empty call list just above shows that nothing was switched
        // before it.
        PostMessageW(hDlg, WM_TIMER, CWaitDlg::kStartTimer, 0);
    });
    // DoModal gives 2 in all these tests, also at the answer limit and when nothing was switched.
    // GetSwitchResult tells the cases apart: 1 once a switch was requested, 0 otherwise.
    EXPECT_EQ(2, nResult);
    EXPECT_EQ(1, dlg.GetSwitchResult());
    EXPECT_EQ(L"InstallWardel CheckWardel StartWardel", store.Entries());
    // With a dialog the library is called away from the test's thread; without a window, as tested
    // further down, it is called on the caller's.
    for (const auto& call : store.Calls()) EXPECT_NE(GetCurrentThreadId(), call.dwThreadId);
    EXPECT_EQ(std::optional<DWORD>(1), store.State(printer.Printer()));
    EXPECT_TRUE(records.Read(kSetupProgram).empty());
}

// Mode 0 uninstalls, mode 1 installs, checks and starts, and mode 7 installs without the other two
// steps. The entries are compared as one text, so their order counts as well.
TEST_F(AgentWaitDlgTest, ControlLibraryModesChooseTheRequest) {
    ScopedAgentPrinter printer(L"Wait Modes", {});
    ASSERT_TRUE(printer.Ok());
    struct Case {
        int nMode;
        const wchar_t* entries;
    };
    for (const Case& c :
         {Case{0, L"UninstallWardel"}, Case{1, L"InstallWardel CheckWardel StartWardel"}, Case{7, L"InstallWardel"}}) {
        SCOPED_TRACE(c.nMode);
        // A store for each round, so that the entries compared are those of one mode.
        klvagent::ScopedAgentStore caseStore;
        CWaitDlg dlg(printer.Driver().c_str(), printer.Printer().c_str(), klvprinters::SampleResourceLibrary().c_str(),
                     nullptr, {.uFirstTickMs = 10, .uAnswerLimitMs = 60000});
        dlg.SetMode(c.nMode);
        EXPECT_EQ(2, RunDialog(dlg));
        EXPECT_EQ(1, dlg.GetSwitchResult());
        EXPECT_EQ(c.entries, caseStore.Entries());
    }
}

TEST_F(AgentWaitDlgTest, WithoutAWindowTheControlLibraryIsCalledAtOnce) {
    ScopedAgentPrinter printer(L"Wait At Once", {});
    ASSERT_TRUE(printer.Ok());
    CWaitDlg dlg(printer.Driver().c_str(), printer.Printer().c_str(), nullptr, nullptr);
    EXPECT_EQ(nullptr, dlg.GetResourceModule());
    // The 0 does not mean that nothing was done: the store holds the call. With the set-up program
    // the same method returns 1 for a started program, as the last test shows.
    EXPECT_EQ(0, dlg.SetWardelEx(CWaitDlg::kModeOff));
    ASSERT_EQ(1u, store.Calls().size());
    EXPECT_EQ(L"UninstallWardel", store.Calls()[0].entry);
    EXPECT_EQ(GetCurrentThreadId(), store.Calls()[0].dwThreadId);
}

TEST_F(AgentWaitDlgTest, SetupProgramIsStartedWithItsCommandLineAndItsAnswerClosesTheDialog) {
    ScopedAgentPrinter printer(L"Wait Setup", {.wardelType = 0});
    ASSERT_TRUE(printer.Ok());
    struct Case {
        std::wstring folder;
        int nMode;
        const wchar_t* agent;
    };
    // A folder with or without its trailing backslash names the same program.
    for (const Case& c :
         {Case{SetupFolder(), CWaitDlg::kModeOff, L"Off"}, Case{SetupFolder() + L"\\", CWaitDlg::kModeOn, L"On"}}) {
        SCOPED_TRACE(c.folder);
        // Records for each round, so that the single start expected below is this round's.
        klvtest::ProgramRecords caseRecords;
        installDir.SetString(c.folder);
        CWaitDlg dlg(printer.Driver().c_str(), printer.Printer().c_str(), klvprinters::SampleResourceLibrary().c_str(),
                     nullptr, {.uFirstTickMs = 300, .uAnswerLimitMs = 60000});
        dlg.SetMode(c.nMode);
        // The window's handle is part of the command line, so it has to be caught while the dialog
        // is open. The first tick of 300 ms leaves the driver time for that, where other tests use
        // 10 ms.
        HWND hWnd = nullptr;  // seen by the driver before the first tick
        // The answer limit is a minute: the dialog ends within the driver's deadline only by the answer.
        EXPECT_EQ(2, RunDialog(dlg, [&](DialogDriver&, HWND hDlg) { hWnd = hDlg; }));
        EXPECT_EQ(1, dlg.GetSwitchResult());
        const auto started = caseRecords.WaitFor(kSetupProgram, 1);
        ASSERT_EQ(1u, started.size());
        // Both rounds expect the folder without its trailing backslash, so a doubled one before
        // the program's name would fail here.
        EXPECT_EQ(SetupLine(SetupFolder(), hWnd, c.agent), started[0].commandLine);
    }
    EXPECT_TRUE(store.Calls().empty());
}

TEST_F(AgentWaitDlgTest, DialogClosesAtTheAnswerLimitWithTheSwitchRequested) {
    ScopedAgentPrinter printer(L"Wait Limit", {.wardelType = 0});
    ASSERT_TRUE(printer.Ok());
    installDir.SetString(SetupFolder());
    // Keeps the started program from answering, so that the limit of 300 ms is what ends the
    // dialog.
    klvtest::ScopedEnv silent(L"KLV_RECORD_NO_ANSWER", L"1");
    CWaitDlg dlg(printer.Driver().c_str(), printer.Printer().c_str(), klvprinters::SampleResourceLibrary().c_str(),
                 nullptr, {.uFirstTickMs = 10, .uAnswerLimitMs = 300});
    dlg.SetMode(CWaitDlg::kModeOn);
    EXPECT_EQ(2, RunDialog(dlg));
    // Still 1, because the result stands for the request and not for its answer.
    EXPECT_EQ(1, dlg.GetSwitchResult());
    EXPECT_EQ(1u, records.WaitFor(kSetupProgram, 1).size());
}

TEST_F(AgentWaitDlgTest, AnAnswerBeforeTheFirstTickClosesTheDialogWithoutASwitch) {
    ScopedAgentPrinter printer(L"Wait Early", {});
    ASSERT_TRUE(printer.Ok());
    // Either answer message closes the dialog, whichever way the switch would have gone. The first
    // tick is a minute away, so no switch has been requested by then and the result stays 0.
    for (UINT uMsg : {WM_TQAPISETUPMESSAGE, WM_AGENTCONTROLMESSAGE}) {
        CWaitDlg dlg(printer.Driver().c_str(), printer.Printer().c_str(), klvprinters::SampleResourceLibrary().c_str(),
                     nullptr, {.uFirstTickMs = 60000, .uAnswerLimitMs = 60000});
        dlg.SetMode(CWaitDlg::kModeOn);
        EXPECT_EQ(2, RunDialog(dlg, [&](DialogDriver&, HWND hDlg) { PostMessageW(hDlg, uMsg, 0, 0); }));
        EXPECT_EQ(0, dlg.GetSwitchResult());
    }
    EXPECT_TRUE(store.Calls().empty());
}

TEST_F(AgentWaitDlgTest, WithoutLibraryOrSetupProgramTheDialogClosesAtTheFirstTick) {
    ScopedAgentPrinter printer(L"Wait Nothing", {.wardelType = 0});
    ASSERT_TRUE(printer.Ok());
    // No InstallDir, then one that cannot stand in a command line, then a program that is missing.
    for (const std::wstring& folder : {std::wstring(), SetupFolder() + L"\" /Evil=1 \"", klvtest::TempFolder()}) {
        SCOPED_TRACE(folder);
        // The empty folder must stay first in the list: it leaves the value deleted by SetUp, and
        // after another case it would find that case's folder. The second folder holds a quote,
        // which would end the quoted program path too early.
        if (!folder.empty()) installDir.SetString(folder);
        CWaitDlg dlg(printer.Driver().c_str(), printer.Printer().c_str(), klvprinters::SampleResourceLibrary().c_str(),
                     nullptr, {.uFirstTickMs = 10, .uAnswerLimitMs = 60000});
        dlg.SetMode(CWaitDlg::kModeOn);
        EXPECT_EQ(2, RunDialog(dlg));
        EXPECT_EQ(0, dlg.GetSwitchResult());
    }
    EXPECT_TRUE(records.Read(kSetupProgram).empty());
}

TEST_F(AgentWaitDlgTest, SetupProgramWithoutAWindowNamesWindowZero) {
    ScopedAgentPrinter printer(L"Wait No Window", {.wardelType = 0});
    ASSERT_TRUE(printer.Ok());
    installDir.SetString(SetupFolder());
    CWaitDlg dlg(printer.Driver().c_str(), printer.Printer().c_str(), nullptr, nullptr);
    EXPECT_EQ(SetupLine(SetupFolder(), nullptr, L"Off"), std::wstring(dlg.SetupCommandLine(FALSE)));
    EXPECT_TRUE(dlg.RunSetupProgram(FALSE));
    EXPECT_EQ(1, dlg.SetWardelEx(CWaitDlg::kModeOn));
    EXPECT_EQ(0, dlg.SetWardelEx(5));
    const auto started = records.WaitFor(kSetupProgram, 2);
    // One start comes from RunSetupProgram and one from mode On; mode 5 is no switch and starts
    // nothing.
    ASSERT_EQ(2u, started.size());
    // A folder that would make the command line longer than 260 characters is refused.
    installDir.SetString(L"C:\\" + std::wstring(220, L'f'));
    // The folder has 223 characters. The program's name and the quotes make it 238, and the
    // arguments with window 0 and "On" bring the line to 279. The path alone would fit; the
    // arguments take it over the limit.
    EXPECT_TRUE(std::wstring(dlg.SetupCommandLine(TRUE)).empty());
    EXPECT_FALSE(dlg.RunSetupProgram(TRUE));
}

}  // namespace
