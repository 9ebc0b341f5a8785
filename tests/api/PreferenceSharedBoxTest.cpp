// The shared box of the preferences through the export: the status service installed, left
// alone or removed as the box is ticked, unchanged or unticked.
#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "AgentFixture.h"
#include "DialogDriver.h"
#include "MonitorTargetKey.h"
#include "PreferenceFixture.h"
#include "ProgramRecords.h"

namespace apitest {
namespace {

using klvtest::DialogDriver;

class SharedBoxPreferences : public ::testing::Test {
protected:
    static constexpr wchar_t kShare4Key[] = L"Software\\Zorva\\TQPrinter4\\SHARE4";

    void SetUp() override {
        ASSERT_TRUE(printer.Ok());
        ASSERT_NE(nullptr, core.PrStartPreference);
    }
    void TearDown() override {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, printer.Printer().c_str());
        std::wstring key(MAX_PATH, L'\0');
        if (GetTargetPrnKey(printer.Printer().c_str(), 0, key.data(), MAX_PATH) == 0)
            RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    }
    // Opens the preferences, hands the box's state to `check`, sets the box to `tick` and
    // confirms with the tray icon off (its program is then started only to remove an icon).
    int Confirm(const std::function<void(HWND hBox)>& check, std::optional<bool> tick) {
        DialogDriver driver(60000);
        const std::wstring port = klvprinters::PrinterPort(printer.Printer());
        return driver.Run(
            [&] {
                return core.PrStartPreference(printer.Printer().c_str(), printer.Driver().c_str(), port.c_str(),
                                              L"KSI-100", Profile().c_str(),
                                              klvprinters::SampleResourceLibrary().c_str());
            },
            [&](DialogDriver& d) {
                HWND hDlg = d.WaitForDialog((L"Monitoring Preferences : " + printer.Printer()).c_str(), 15000);
                ASSERT_NE(nullptr, hDlg);
                check(GetDlgItem(hDlg, kShared));
                d.OnUiThread([&] {
                    SendDlgItemMessageW(hDlg, kTray, BM_SETCHECK, BST_UNCHECKED, 0);
                    if (tick && *tick != Checked(hDlg, kShared)) SendDlgItemMessageW(hDlg, kShared, BM_CLICK, 0, 0);
                });
                DialogDriver::PressButton(hDlg, IDOK);
            });
    }

    klvagent::ScopedStatusService service;
    klvagent::ScopedAgentStore store;
    klvtest::ProgramRecords records;
    klvagent::ScopedAgentPrinter printer{L"KLV Api Shared", {}};
    // After the printer: installing the sample driver copies the profile afresh.
    ScopedProfileValue show{L"KSI-100", L"ShowSharedChk", L"1"};
    KlvCore core;
};

TEST_F(SharedBoxPreferences, TickingInstallsTheServiceUntickingRemovesItAndNoChangeDoesNothing) {
    klvtest::ScopedTestKey share4(kShare4Key, HKEY_LOCAL_MACHINE);
    EXPECT_EQ(0, Confirm(
                     [](HWND hBox) {
                         EXPECT_TRUE(IsWindowVisible(hBox));
                         EXPECT_TRUE(IsWindowEnabled(hBox));
                         EXPECT_EQ(BST_UNCHECKED, SendMessageW(hBox, BM_GETCHECK, 0, 0));
                     },
                     true));
    EXPECT_EQ(std::optional<DWORD>(1), store.State(printer.Printer()));
    ASSERT_EQ(1u, records.WaitFor(klvagent::kServiceProgram, 1).size());
    EXPECT_TRUE(PumpUntil([&] { return service.State() == 2; }, 15000)) << service.State();

    const std::wstring callsBefore = store.Entries();
    EXPECT_EQ(0, Confirm([](HWND hBox) { EXPECT_EQ(BST_CHECKED, SendMessageW(hBox, BM_GETCHECK, 0, 0)); }, true));
    // Unchanged (and the installed copy current): the agent is only asked, the service not started.
    const std::wstring callsAfter = store.Entries().substr(callsBefore.size());
    EXPECT_EQ(std::wstring::npos, callsAfter.find(L"Install")) << callsAfter;
    EXPECT_EQ(std::wstring::npos, callsAfter.find(L"Start")) << callsAfter;
    EXPECT_EQ(1u, records.Read(klvagent::kServiceProgram).size());

    EXPECT_EQ(0, Confirm([](HWND) {}, false));
    EXPECT_EQ(std::nullopt, store.State(printer.Printer()));
    ASSERT_EQ(2u, records.WaitFor(klvagent::kServiceProgram, 2).size());
    EXPECT_TRUE(PumpUntil([&] { return service.State() == -1; }, 15000)) << service.State();
}

TEST_F(SharedBoxPreferences, WithoutSharingOfTheLibraryTheBoxIsDisabled) {
    EXPECT_EQ(0, Confirm([](HWND hBox) { EXPECT_FALSE(IsWindowEnabled(hBox)); }, std::nullopt));
    EXPECT_TRUE(records.Read(klvagent::kServiceProgram).empty());
}

}  // namespace
}  // namespace apitest
