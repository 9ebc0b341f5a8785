// PrEntryIconDlg through the built library: the answers' effects on the printer's monitoring
// key, and one question per printer across processes.
#include <windows.h>

#include "CRegistryKey.h"
#include "DialogDriver.h"
#include "HostQuit.h"
#include "KlvCoreFixture.h"
#include "MonitorTargetKey.h"

namespace apitest {
namespace {

using klvtest::DialogDriver;

// The icon entry question for the printer, as a host asks it.
int AskEntryIcon(const KlvCore& core, const SessionPrinter& printer) {
    return core.PrEntryIconDlg(printer.Name().c_str(), printer.Driver().c_str(), printer.Port().c_str(), L"KSI-100");
}

// The question asked with nothing to answer it: a question that opened would stay until the
// deadline.
int AskUnanswered(const KlvCore& core, const SessionPrinter& printer) {
    DialogDriver driver(30000);
    const int iResult = driver.Run([&] { return AskEntryIcon(core, printer); }, [](DialogDriver&) {});
    EXPECT_FALSE(driver.TimedOut()) << "the question opened";
    return iResult;
}

class EntryIconExport : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(printer.Ok());
        ASSERT_NE(nullptr, core.PrEntryIconDlg);
    }
    int Ask() { return AskEntryIcon(core, printer); }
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

// The host's loop ends while the question is open: no answer, so neither the logon entry nor
// TrayIconEnable is written, and the host's loop gets the quit with its code.
class EntryIconHostQuit : public EntryIconExport, public ::testing::WithParamInterface<klvtest::HostQuit> {};

TEST_P(EntryIconHostQuit, IsNoAnswerAndReachesTheHostsLoop) {
    static constexpr wchar_t kLogonKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kLogonKey, printer.Name().c_str());
    // A cancel would switch the icon off; a yes would write the logon entry.
    const DWORD one = 1;
    RegSetKeyValueW(HKEY_CURRENT_USER, printer.MonitoringKey().c_str(), L"TrayIconEnable", REG_DWORD, &one, sizeof one);
    EXPECT_EQ(0, AskDriven([](DialogDriver& d, HWND) { klvtest::PostHostQuit(d, GetParam(), 41); }));
    EXPECT_EQ(std::vector<int>{41}, klvtest::TakeQuits());
    EXPECT_EQ(std::optional<DWORD>(1), ReadDword(printer.MonitoringKey(), L"TrayIconEnable"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegGetValueW(HKEY_CURRENT_USER, kLogonKey, printer.Name().c_str(), RRF_RT_REG_SZ,
                                                 nullptr, nullptr, nullptr));
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kLogonKey, printer.Name().c_str());
}

INSTANTIATE_TEST_SUITE_P(By, EntryIconHostQuit,
                         ::testing::Values(klvtest::HostQuit::PostQuitMessage, klvtest::HostQuit::PostThreadMessage),
                         [](const ::testing::TestParamInfo<klvtest::HostQuit>& info) {
                             return klvtest::HostQuitName(info.param);
                         });

TEST_F(EntryIconExport, RefusesWhenTheRefillFails) {
    EXPECT_EQ(-1, core.PrEntryIconDlg(printer.Name().c_str(), printer.Driver().c_str(), L"", L"KSI-100"));
}

// A model profile beside the sample's in the install folder: the sample's with the model's
// bitmap library renamed to one that does not exist. Removed at the end.
class ProfileWithoutBitmaps {
public:
    ProfileWithoutBitmaps() {
        std::vector<uint8_t> bytes = klvtest::ReadFileBytes(klvprinters::SampleInstallDir() + L"\\KLVSMPL.PRF");
        std::string text(bytes.begin(), bytes.end());
        const size_t at = text.find("BmpDll=klvbmp.dll");
        m_ok = at != std::string::npos && klvtest::WriteFileText(m_path, text.replace(at, 17, "BmpDll=klvnobmp.dll"));
    }
    ~ProfileWithoutBitmaps() { DeleteFileW(m_path.c_str()); }
    ProfileWithoutBitmaps(const ProfileWithoutBitmaps&) = delete;
    ProfileWithoutBitmaps& operator=(const ProfileWithoutBitmaps&) = delete;
    bool Ok() const { return m_ok; }

private:
    std::wstring m_path = klvprinters::SampleInstallDir() + L"\\KLVNOBMP.PRF";
    bool m_ok = false;
};

TEST(EntryIconExportRefusal, WithoutTheBitmapLibraryNothingIsAsked) {
    ProfileWithoutBitmaps profile;
    ASSERT_TRUE(profile.Ok());
    SessionPrinter printer(L"KLV Api EntryIcon NoBmp", {.profile = R"(DRIVERDIR+"\KLVSMPL\KLVNOBMP.PRF")"});
    ASSERT_TRUE(printer.Ok());
    KlvCore core;
    EXPECT_EQ(-1, AskUnanswered(core, printer));
    EXPECT_FALSE(printer.MonitoringKey().empty()) << "the refill made the printer's key: only the library is missing";
}

// The monitoring keys' parent made volatile: the registry refuses the printer's key (a child of
// a volatile key must be volatile too), so the refill leaves the printer without one.
TEST(EntryIconExportRefusal, WithoutAMonitoringKeyNothingIsAskedOrWritten) {
    SessionPrinter printer(L"KLV Api EntryIcon NoKey");
    ASSERT_TRUE(printer.Ok());
    RegDeleteTreeW(HKEY_CURRENT_USER, kZvlTargetPath);
    RegDeleteKeyW(HKEY_CURRENT_USER, kZvlTargetPath);
    HKEY hParent = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kZvlTargetPath, 0, nullptr, REG_OPTION_VOLATILE,
                                             KEY_ALL_ACCESS, nullptr, &hParent, nullptr));
    CRegistryKey(hParent, KEY_ALL_ACCESS, CRegistryKey::SystemAccess()).Close();
    KlvCore core;
    const int iResult = AskUnanswered(core, printer);
    const bool bPrinterKeyMade = !printer.MonitoringKey().empty();
    const std::optional<DWORD> rootValue = ReadDword(L"", L"TrayIconEnable");
    RegDeleteValueW(HKEY_CURRENT_USER, L"TrayIconEnable");
    RegDeleteTreeW(HKEY_CURRENT_USER, kZvlTargetPath);
    RegDeleteKeyW(HKEY_CURRENT_USER, kZvlTargetPath);
    ASSERT_FALSE(bPrinterKeyMade);
    EXPECT_EQ(-1, iResult);
    EXPECT_EQ(std::nullopt, rootValue) << "a value written outside the monitoring keys";
}

}  // namespace
}  // namespace apitest
