// PrEntryIconDlg through the built library: the answers' effects on the printer's monitoring
// key, and one question per printer across processes.
#include <windows.h>

#include "DialogDriver.h"
#include "KlvCoreFixture.h"

namespace apitest {
namespace {

using klvtest::DialogDriver;

class EntryIconExport : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(printer.Ok());
        ASSERT_NE(nullptr, core.PrEntryIconDlg);
    }
    int Ask() {
        return core.PrEntryIconDlg(printer.Name().c_str(), printer.Driver().c_str(), printer.Port().c_str(),
                                   L"KSI-100");
    }
    // Asks with the dialog driven by `answer` (it gets the dialog window).
    int AskDriven(const std::function<void(DialogDriver&, HWND)>& answer) {
        DialogDriver driver(30000);
        return driver.Run([&] { return Ask(); },
                          [&](DialogDriver& d) {
                              HWND hDlg = d.WaitForDialog(L"KLV Status Monitor", 15000);
                              ASSERT_NE(nullptr, hDlg);
                              answer(d, hDlg);
                          });
    }
    // The question asked by another process for the same printer: its result.
    int AskFromAnotherProcess() const {
        std::wstring cmd = L"\"" + klvtest::ExeDir() + L"\\api_entry_probe.exe\" \"" + KlvCore::Path() + L"\" \"" +
                           printer.Name() + L"\" \"" + printer.Driver() + L"\" \"" + printer.Port() + L"\" KSI-100";
        return RunProbe(cmd);
    }

    // The tray program is the program recorder, so that OK starts no real tray icon.
    SessionPrinter printer{L"KLV Api EntryIcon", {.trayProgram = R"(DRIVERDIR+"\KLVSMPL\klvtrayrec.EXE")"}};
    KlvCore core;
};

TEST_F(EntryIconExport, CancelSwitchesTheIconOffAndOkWritesTheLogonEntry) {
    static constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, printer.Name().c_str());
    EXPECT_EQ(0, AskDriven([](DialogDriver&, HWND hDlg) { DialogDriver::PressButton(hDlg, IDCANCEL); }));
    EXPECT_EQ(std::optional<DWORD>(0), ReadDword(printer.MonitoringKey(), L"TrayIconEnable"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegGetValueW(HKEY_CURRENT_USER, kRunKey, printer.Name().c_str(), RRF_RT_REG_SZ,
                                                 nullptr, nullptr, nullptr));

    const DWORD one = 1;
    RegSetKeyValueW(HKEY_CURRENT_USER, printer.MonitoringKey().c_str(), L"TrayIconEnable", REG_DWORD, &one, sizeof one);
    EXPECT_EQ(0, AskDriven([](DialogDriver&, HWND hDlg) { DialogDriver::PressButton(hDlg, IDOK); }));
    EXPECT_EQ(std::optional<DWORD>(1), ReadDword(printer.MonitoringKey(), L"TrayIconEnable"));
    // OK writes the logon entry (the tray program with its command file).
    wchar_t run[1024] = {};
    DWORD cb = sizeof run;
    EXPECT_EQ(ERROR_SUCCESS,
              RegGetValueW(HKEY_CURRENT_USER, kRunKey, printer.Name().c_str(), RRF_RT_REG_SZ, nullptr, run, &cb));
    EXPECT_NE(std::wstring(run).find(L"klvtrayrec.EXE\" /FU \""), std::wstring::npos) << run;
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, printer.Name().c_str());
}

TEST_F(EntryIconExport, AnotherProcessIsRefusedAtOnceWhileTheQuestionIsOpen) {
    int second = 0;
    EXPECT_EQ(0, AskDriven([&](DialogDriver&, HWND hDlg) {
                  second = AskFromAnotherProcess();
                  DialogDriver::PressButton(hDlg, IDCANCEL);
              }));
    EXPECT_EQ(-1, second);
}

TEST_F(EntryIconExport, RefusesWhenTheRefillFails) {
    EXPECT_EQ(-1, core.PrEntryIconDlg(printer.Name().c_str(), printer.Driver().c_str(), L"", L"KSI-100"));
}

}  // namespace
}  // namespace apitest
