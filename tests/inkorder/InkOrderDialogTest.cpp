// The ink-order dialog from the sample driver's resource library: heading, message, buttons
// and ink meters per order type, what its buttons write or open, and its own status read from
// the printer simulator when the ink-order program gave no levels.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "../status/ReplyBytes.h"
#include "CInkOrderDialog.h"
#include "CRegistryKey.h"
#include "CSectorGraph.h"
#include "ControlClasses.h"
#include "DialogDriver.h"
#include "InkMeterState.h"
#include "InkOrderFixture.h"
#include "ModuleState.h"
#include "MonitorTargetKey.h"
#include "PrinterSimulatorScript.h"
#include "Screenshot.h"
#include "TqApiDefs.h"

#include <functional>

using namespace inktest;
using D = CInkOrderDialog;

namespace {

// Remains 45, 8, 100, "NA", 12 and 0 for the six inks of the default order.
constexpr wchar_t kInkLeft[] = L"2D0864FF0C00";
// Both code strings have six groups of two digits, one per ink and in the same order as kInkLeft.
// A test that changes the number of inks has to change all three together.
constexpr wchar_t kNotifyCodes[] = L"010205030604";
constexpr wchar_t kInkCodes[] = L"010306040705";

// A control without meter state is read as -1 and -1. In the tables of expected values a level of
// -1 means that the level is not compared.
struct MeterState {
    int iLastCommand;
    int iLevel;
};

// What a tank keeps of the option values (ints 68 and 69) of its commands.
struct MeterOptions {
    int iSlot;
    int bBottomAligned, iCommandId;  // tank setup
    int bMarkOn, iMarkVariant;       // mark
    // Memberwise comparison lets a test check all the option values of a tank with one EXPECT_EQ.
    bool operator==(const MeterOptions&) const = default;
};

class InkOrderDialog : public InkOrderPrinter {
protected:
    void SetUp() override {
        InkOrderPrinter::SetUp();
        // Tests may point m_resource at another library before RunDialog; the fixture is built
        // anew for each test, so such a change does not last.
        m_resource = InstallFile(L"klvres_en.dll");
    }

    // Starts from an all-zero record, so a field not set here is 0 or null. The order type and the
    // ink levels are what the tests vary; the menu tests pass empty levels to make the dialog ask
    // the printer.
    InkOrderDlgParam Param(int iOrderType, LPCWSTR lpszInkLeft = kInkLeft) const {
        InkOrderDlgParam p{};
        p.PrinterName = Printer().c_str();
        p.DriverName = kDriver;
        p.PortName = Port().c_str();
        p.ModelID = kModel;
        p.OrderType = iOrderType;
        p.InkLeft = lpszInkLeft;
        p.OrderURL = L"";
        p.InkTankType = L"1";
        p.ColorNotifyCode = kNotifyCodes;
        p.InkCodes = kInkCodes;
        return p;
    }

    // Runs the dialog for the record; the driver works on it, then presses the button.
    int RunDialog(const InkOrderDlgParam& param, int iButton,
                  const std::function<void(klvtest::DialogDriver&, HWND)>& look = nullptr) {
        klvtest::DialogDriver driver(30000);
        return driver.Run([&] { return CInkOrderDlgCall::DoModal(m_resource.c_str(), &param); },
                          [&](klvtest::DialogDriver& d) {
                              HWND hDlg = d.WaitForDialog(L"Ink Order");
                              ASSERT_NE(hDlg, nullptr);
                              // An ASSERT or a return inside look leaves only look. The button is
                              // still posted afterwards, so the dialog ends and the test does not
                              // hang until the timeout.
                              if (look) look(d, hDlg);
                              if (iButton) PostMessageW(hDlg, WM_COMMAND, iButton, 0);
                          });
    }

    // Reads the six meters on the dialog's own thread, so the state is not read while that thread
    // is changing it. Tank i has the control id IDC_CARTRIDGE_METER + 1 + i and uses slot i + 1,
    // so the first tank is slot 1.
    static std::array<MeterState, 6> Meters(klvtest::DialogDriver& d, HWND hDlg) {
        std::array<MeterState, 6> meters{};
        d.OnUiThread([&] {
            for (int i = 0; i < 6; ++i) {
                InkMeterState* st = GetInkMeterState(GetDlgItem(hDlg, D::IDC_CARTRIDGE_METER + 1 + i));
                meters[i] = st ? MeterState{st->iLastCommand, st->Level(i + 1)} : MeterState{-1, -1};
            }
        });
        return meters;
    }

    // A tank without meter state keeps all zeros. Since slots count from 1, iSlot 0 means that no
    // setup command has reached the tank; the shut-off test relies on that.
    static std::array<MeterOptions, 6> Options(klvtest::DialogDriver& d, HWND hDlg) {
        std::array<MeterOptions, 6> options{};
        d.OnUiThread([&] {
            for (int i = 0; i < 6; ++i) {
                if (InkMeterState* st = GetInkMeterState(GetDlgItem(hDlg, D::IDC_CARTRIDGE_METER + 1 + i))) {
                    options[i] = {st->iSlot, st->bBottomAligned, st->iCommandId, st->bMarkOn, st->iMarkVariant};
                }
            }
        });
        return options;
    }

    // The printer's own monitoring key, which the dialog's refill finds (or makes).
    static std::wstring PrinterKey() {
        WCHAR szKey[MAX_PATH] = {};
        // An empty result means that the lookup failed.
        return GetTargetPrnKey(Printer().c_str(), 0, szKey, MAX_PATH) == 0 ? szKey : L"";
    }
    DWORD KeyValue(LPCWSTR lpszName) const {
        CRegistryKey key(HKEY_CURRENT_USER, PrinterKey().c_str(), FALSE, KEY_READ);
        // 0xFFFFFFFF stands for "not there". The tests use it to tell a value that was never
        // written from one written as 0.
        return key.QueryDWORD(lpszName, 0xFFFFFFFF);
    }
    // Values written by one run outlive the dialog and would change the next one. Names that are
    // not there are simply skipped, as the results of the deletions are not needed.
    void ClearKeyValues() const {
        CRegistryKey key(HKEY_CURRENT_USER, PrinterKey().c_str(), FALSE, KEY_ALL_ACCESS);
        for (LPCWSTR name : {L"InkOrderDisable", L"IoEnablePopup", L"InkOrderLevel_1", L"InkOrderLevel_2",
                             L"InkOrderLevel_3", L"InkOrderLevel_4", L"InkOrderLevel_5", L"InkOrderLevel_6"})
            RegDeleteValueW(key.GetHandle(), name);
    }

    std::wstring m_resource;
};

struct OrderTypeCase {
    int iOrderType;
    const wchar_t* heading;
    bool buy, remind, cancel;
};

TEST_F(InkOrderDialog, HeadingButtonsAndMetersFollowTheOrderType) {
    // The empty order keeps Buy and Cancel but not Remind Me Later, because there is no lower
    // level left to wait for. Order type 9 stands for an unknown type: it gets no heading and all
    // three buttons are off.
    const OrderTypeCase cases[] = {
        {kOrderTypeAuto20, L"Ink is running low", true, true, true},
        {kOrderTypeAuto10, L"Ink is running low", true, true, true},
        {kOrderTypeAuto05, L"Ink is running low", true, true, true},
        {kOrderTypeAuto00, L"Ink has run out", true, false, true},
        {9, L"", false, false, false},
    };
    for (const OrderTypeCase& c : cases) {
        SCOPED_TRACE(c.iOrderType);
        InkOrderDlgParam param = Param(c.iOrderType);
        // Cancel is posted as a command, not clicked, so it also ends the dialog of type 9, whose
        // button is disabled.
        int iResult = RunDialog(param, D::IDC_CANCEL, [&](klvtest::DialogDriver& d, HWND hDlg) {
            EXPECT_EQ(d.ItemText(hDlg, D::IDC_HEADING), c.heading);
            EXPECT_EQ(IsWindowEnabled(GetDlgItem(hDlg, D::IDC_BUY)) != FALSE, c.buy);
            EXPECT_EQ(IsWindowEnabled(GetDlgItem(hDlg, D::IDC_REMIND_LATER)) != FALSE, c.remind);
            EXPECT_EQ(IsWindowEnabled(GetDlgItem(hDlg, D::IDC_CANCEL)) != FALSE, c.cancel);
            std::wstring message = d.ItemText(hDlg, D::IDC_MESSAGE);
            // An unknown type leaves the message of the template alone and the meters are not
            // checked for it, hence the early return.
            if (c.iOrderType == 9) {
                EXPECT_EQ(message, L"Ink is low.") << "the template's text stays";
                return;
            }
            // The inks below the border are listed by name: 8 (Cyan) and 0 (the last).
            EXPECT_NE(message.find(L"Ink"), std::wstring::npos) << message;
            // A leftover "%s" would mean that the ink names were not filled into the message text.
            EXPECT_EQ(message.find(L"%s"), std::wstring::npos) << message;
            // 45 level; 8 low; 100 level; NA mark; 12 low; 0 empty (the meter draws its own level).
            const std::array<MeterState, 6> expected = {
                MeterState{INKCMD_TANK_LEVEL, 45}, {INKCMD_TANK_LOW, 8},  {INKCMD_TANK_LEVEL, 100},
                {INKCMD_TANK_MARK, 100},           {INKCMD_TANK_LOW, 12}, {INKCMD_TANK_EMPTY, -1}};
            std::array<MeterState, 6> meters = Meters(d, hDlg);
            for (int i = 0; i < 6; ++i) {
                EXPECT_EQ(meters[i].iLastCommand, expected[i].iLastCommand) << "tank " << i + 1;
                // The empty tank has -1 in the table, so only its command is compared.
                if (expected[i].iLevel >= 0) {
                    EXPECT_EQ(meters[i].iLevel, expected[i].iLevel) << "tank " << i + 1;
                }
            }
            if (c.iOrderType == kOrderTypeAuto10) {
                // Lets the dialog finish its pending work first, so that the picture shows it
                // fully drawn.
                d.Flush();
                klvtest::SaveScreenshot(L"inkorder_dialog.png", hDlg);
            }
        });
        EXPECT_EQ(iResult, 2);
    }
}

TEST_F(InkOrderDialog, RemindLaterWritesTheNextLowerBorder) {
    ClearKeyValues();
    // The registry library's borders are 30, 15, 5, 0: AUTO10 moves on to the third.
    InkOrderDlgParam param = Param(kOrderTypeAuto10);
    EXPECT_EQ(RunDialog(param, D::IDC_REMIND_LATER), 2);
    // The border goes to every ink alike, whatever its own level: the first ink has 45 percent
    // left and the last has 0, yet both get 5.
    EXPECT_EQ(KeyValue(L"InkOrderLevel_1"), 5u);
    EXPECT_EQ(KeyValue(L"InkOrderLevel_6"), 5u);
    EXPECT_EQ(KeyValue(L"InkOrderDisable"), 0xFFFFFFFFu) << "remind later does not switch the reminder off";
}

// A relative resource library path is taken below the driver's install folder, never the
// current folder.
TEST_F(InkOrderDialog, RelativeResourcePathIsTakenBelowTheInstallFolder) {
    const InkOrderDlgParam param = Param(kOrderTypeAuto10);
    m_resource = L".\\klvres_en.dll";
    EXPECT_EQ(RunDialog(param, D::IDC_CANCEL,
                        [](klvtest::DialogDriver&, HWND hDlg) {
                            klvtest::SaveScreenshot(L"inkorder_relative_resource.png", hDlg);
                        }),
              2);

    WCHAR szOld[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, szOld);
    // The driver folder becomes the current folder because the relative path used next does exist
    // below it. A library found through the current folder would therefore show a dialog and give
    // the test away.
    ASSERT_TRUE(SetCurrentDirectoryW(klvprinters::DriverDirectory().c_str()));
    klvtest::DialogDriver driver(15000);
    // The current folder holds KLVSMPL\klvres_en.dll, the install folder does not: no dialog.
    const int iResult =
        driver.Run([&] { return CInkOrderDlgCall::DoModal(L"KLVSMPL\\klvres_en.dll", &param); }, [](auto&) {});
    // Restored before the expectations, since the current folder belongs to the whole process and
    // later tests need the old one.
    SetCurrentDirectoryW(szOld);
    EXPECT_EQ(iResult, 2);
    EXPECT_FALSE(driver.TimedOut());
}

// Remind me later is off for the menu order (3) and the empty ink (7); a command that reaches
// the dialog anyway ends it without moving the reminder.
TEST_F(InkOrderDialog, RemindLaterOfMenuAndEmptyOrdersWritesNothing) {
    for (int iOrderType : {kOrderTypeMenu, kOrderTypeAuto00}) {
        SCOPED_TRACE(iOrderType);
        ClearKeyValues();
        InkOrderDlgParam param = Param(iOrderType);
        // The button is disabled, but a posted command does not pass through the button and still
        // reaches the dialog. So this checks the handler's own refusal, not just the disabled
        // state.
        EXPECT_EQ(RunDialog(param, D::IDC_REMIND_LATER,
                            [&](klvtest::DialogDriver&, HWND hDlg) {
                                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, D::IDC_REMIND_LATER)));
                                EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hDlg, D::IDC_BUY)));
                                EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hDlg, D::IDC_CANCEL)));
                            }),
                  2);
        for (LPCWSTR name : {L"InkOrderLevel_1", L"InkOrderLevel_6", L"InkOrderDisable"})
            EXPECT_EQ(KeyValue(name), 0xFFFFFFFFu) << name;
    }
}

// Without strings 3600 and 3599 the headings are strings 3555 and 3524.
TEST_F(InkOrderDialog, HeadingsFallBackToTheOlderStrings) {
    // The replacement library has the dialog but lacks the newer strings, so the headings show the
    // fallback at work.
    m_resource = klvtest::TestbedDir() + L"\\inkorder\\klvinkoldhead.dll";
    const struct {
        int iOrderType;
        const wchar_t* heading;
    } cases[] = {{kOrderTypeAuto20, L"Ink low"}, {kOrderTypeAuto05, L"Ink low"}, {kOrderTypeAuto00, L"Ink out"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iOrderType);
        InkOrderDlgParam param = Param(c.iOrderType);
        RunDialog(param, D::IDC_CANCEL,
                  [&](klvtest::DialogDriver& d, HWND hDlg) { EXPECT_EQ(d.ItemText(hDlg, D::IDC_HEADING), c.heading); });
    }
}

// The driver's own button texts replace the template's.
TEST_F(InkOrderDialog, CustomButtonTexts) {
    std::wstring templateRemind, templateCancel;
    InkOrderDlgParam param = Param(kOrderTypeAuto10);
    // The first run records the template's texts before the driver's key exists. Without it the
    // second run could not show that the custom texts really replaced something.
    RunDialog(param, D::IDC_CANCEL, [&](klvtest::DialogDriver& d, HWND hDlg) {
        templateRemind = d.ItemText(hDlg, D::IDC_REMIND_LATER);
        templateCancel = d.ItemText(hDlg, D::IDC_CANCEL);
    });
    EXPECT_EQ(templateRemind, L"Remind Me Later");
    EXPECT_EQ(templateCancel, L"Cancel");
    // Made only now, so that the first run saw none of these values; it goes away at the end of
    // the test.
    ScopedIoUrlKey key;
    key.SetString(L"Custom_BtnRemindMeLater", L"Ask me again at 5 %");
    key.SetString(L"Custom_BtnCancel", L"Stop reminding me");
    RunDialog(param, D::IDC_CANCEL, [&](klvtest::DialogDriver& d, HWND hDlg) {
        EXPECT_EQ(d.ItemText(hDlg, D::IDC_REMIND_LATER), L"Ask me again at 5 %");
        EXPECT_EQ(d.ItemText(hDlg, D::IDC_CANCEL), L"Stop reminding me");
        klvtest::SaveScreenshot(L"inkorder_custom_buttons.png", hDlg);
    });
}

// The check box starts from the user's IoEnablePopup, else from the driver's EnablePopup.
TEST_F(InkOrderDialog, CheckBoxStartsFromTheUsersValueElseTheDrivers) {
    // The user's value wins whenever it is there: with user 1 and driver 0 the box is ticked, with
    // user 0 it is clear although the driver's store says 1. Only without a user value does the
    // driver decide.
    struct Case {
        const char* name;
        DWORD dwUser;    // 0xFFFFFFFF: absent
        DWORD dwDriver;  // 0xFFFFFFFF: the registry library's store (1)
        bool bTicked;
    } cases[] = {{"user absent, driver store", 0xFFFFFFFF, 0xFFFFFFFF, true},
                 {"user absent, driver 0", 0xFFFFFFFF, 0, false},
                 {"user 0", 0, 0xFFFFFFFF, false},
                 {"user 1, driver 0", 1, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearKeyValues();
        if (c.dwUser != 0xFFFFFFFF) {
            // The order of the cases matters: the first two set no user value, so a dialog has
            // already run, and the printer's key exists, when the third one writes to it.
            ASSERT_FALSE(PrinterKey().empty()) << "made by the first run";
            CRegistryKey(HKEY_CURRENT_USER, PrinterKey().c_str(), FALSE, KEY_ALL_ACCESS)
                .SetDWORD(L"IoEnablePopup", c.dwUser);
        }
        // Held by pointer because only some cases need the key. It is destroyed at the end of each
        // round, so the next case sees the library's store again.
        std::unique_ptr<ScopedIoUrlKey> driverKey;
        if (c.dwDriver != 0xFFFFFFFF) {
            driverKey = std::make_unique<ScopedIoUrlKey>();
            driverKey->SetDword(L"EnablePopup", c.dwDriver);
        }
        InkOrderDlgParam param = Param(kOrderTypeAuto10);
        RunDialog(param, D::IDC_CANCEL, [&](klvtest::DialogDriver&, HWND hDlg) {
            EXPECT_EQ(IsDlgButtonChecked(hDlg, D::IDC_ENABLE_POPUP) == BST_CHECKED, c.bTicked);
        });
    }
}

// Results of DoModal: 2 without a library, -1 when the library has no dialog template 140.
TEST_F(InkOrderDialog, DoModalResultsWithoutADialog) {
    const InkOrderDlgParam param = Param(kOrderTypeAuto10);
    const struct {
        const wchar_t* name;
        std::wstring library;
        int iResult;
    } cases[] = {{L"no path", L"", 2},
                 {L"no such library", InstallFile(L"klvres_none.dll"), 2},
                 {L"no template 140", klvtest::TestbedDir() + L"\\inkorder\\klvpkgall.dll", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        klvtest::DialogDriver driver(15000);
        // The empty library name is turned into a null pointer, which is how "no path" reaches
        // DoModal. No dialog is expected, so the driver has nothing to do.
        const int iResult = driver.Run(
            [&] { return CInkOrderDlgCall::DoModal(c.library.empty() ? nullptr : c.library.c_str(), &param); },
            [](klvtest::DialogDriver&) {});
        EXPECT_EQ(iResult, c.iResult);
        // DoModal came back by itself; the driver did not have to give up waiting.
        EXPECT_FALSE(driver.TimedOut());
    }
}

TEST_F(InkOrderDialog, CancelSwitchesTheReminderOffAndStoresTheCheckBox) {
    const std::wstring withoutCheckBox = klvtest::TestbedDir() + L"\\inkorder\\klvinknochk.dll";
    struct Case {
        std::wstring library;
        bool bTicked;
        DWORD dwStored;  // IoEnablePopup afterwards
    } cases[] = {{m_resource, false, 0},
                 {m_resource, true, 1},
                 {withoutCheckBox, true, 0xFFFFFFFF}};  // no item 31036: never written
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(c.library) << " ticked " << c.bTicked);
        ClearKeyValues();
        m_resource = c.library;
        InkOrderDlgParam param = Param(kOrderTypeAuto00);
        // No button is pressed: the dialog is closed with WM_CLOSE, as by its title bar, and that
        // must count as Cancel.
        int iResult = RunDialog(param, 0, [&](klvtest::DialogDriver& d, HWND hDlg) {
            // Sets the box directly on the dialog's thread without a click. In the library without
            // a check box the call finds no control and changes nothing.
            d.OnUiThread([&] { CheckDlgButton(hDlg, D::IDC_ENABLE_POPUP, c.bTicked ? BST_CHECKED : BST_UNCHECKED); });
            PostMessageW(hDlg, WM_CLOSE, 0, 0);
        });
        EXPECT_EQ(iResult, 2);
        EXPECT_EQ(KeyValue(L"InkOrderDisable"), 1u);
        EXPECT_EQ(KeyValue(L"IoEnablePopup"), c.dwStored);
        // Cancelling switches the reminder off altogether and leaves the borders alone, the
        // reverse of Remind Me Later.
        EXPECT_EQ(KeyValue(L"InkOrderLevel_1"), 0xFFFFFFFFu);
    }
}

// The meter commands carry their option values: setup 0 and -1, the mark 1 and 1 (0 and 1 for
// 253).
TEST_F(InkOrderDialog, MeterCommandsCarryTheirOptionValues) {
    // The text splits into the bytes 253, 254, 255, 12, 0 and 20. The first three are marks
    // instead of levels, and their meters show 100 behind the mark; 12 is low, 0 is empty and 20
    // is an ordinary level.
    InkOrderDlgParam param = Param(kOrderTypeAuto10, L"FDFEFF0C0014");
    RunDialog(param, D::IDC_CANCEL, [&](klvtest::DialogDriver& d, HWND hDlg) {
        const std::array<MeterState, 6> expected = {MeterState{INKCMD_TANK_MARK, 100}, {INKCMD_TANK_MARK, 100},
                                                    {INKCMD_TANK_MARK, 100},           {INKCMD_TANK_LOW, 12},
                                                    {INKCMD_TANK_EMPTY, -1},           {INKCMD_TANK_LEVEL, 20}};
        // Each row holds the slot, the two setup options 0 and -1, then the two mark options. Byte
        // 253 gives the mark 0 and 1, while 254 and 255 give 1 and 1. The last three tanks get no
        // mark command, so their mark fields stay 0.
        const std::array<MeterOptions, 6> options = {MeterOptions{1, 0, -1, 0, 1},
                                                     {2, 0, -1, 1, 1},
                                                     {3, 0, -1, 1, 1},
                                                     {4, 0, -1, 0, 0},
                                                     {5, 0, -1, 0, 0},
                                                     {6, 0, -1, 0, 0}};
        const std::array<MeterState, 6> meters = Meters(d, hDlg);
        const std::array<MeterOptions, 6> got = Options(d, hDlg);
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i + 1);
            EXPECT_EQ(meters[i].iLastCommand, expected[i].iLastCommand);
            if (expected[i].iLevel >= 0) {
                EXPECT_EQ(meters[i].iLevel, expected[i].iLevel);
            }
            EXPECT_EQ(got[i], options[i]);
        }
    });
}

// ShutOffDefON = 1 in the model's profile section: the level bar and string 4200 instead of the
// graph, no tank set up, and the messages of the shut-off layout.
TEST_F(InkOrderDialog, ShutOffLayoutFromTheProfile) {
    const std::wstring profile = InstallFile(L"KLVSMPL.PRF");
    for (bool bShutOff : {false, true}) {
        SCOPED_TRACE(bShutOff);
        // A null value deletes the entry, so the first round runs without ShutOffDefON and gives
        // the normal layout for comparison.
        ASSERT_TRUE(WritePrivateProfileStringW(kModel, L"ShutOffDefON", bShutOff ? L"1" : nullptr, profile.c_str()));
        InkOrderDlgParam param = Param(kOrderTypeAuto10);
        RunDialog(param, D::IDC_CANCEL, [&](klvtest::DialogDriver& d, HWND hDlg) {
            auto visible = [&](int id) { return IsWindowVisible(GetDlgItem(hDlg, id)) != FALSE; };
            EXPECT_EQ(visible(D::IDC_LEVEL_BAR), bShutOff);
            EXPECT_EQ(d.ItemText(hDlg, D::IDC_SHUTOFF_TEXT), bShutOff ? L"Ink supply is off" : L"");
            // The graph is a child window created at run time, so it is looked for by its class.
            // Its placeholder from the template stays hidden in both layouts.
            EXPECT_EQ(FindWindowExW(hDlg, nullptr, nullptr, L"CSectorGraph") != nullptr, !bShutOff) << "graph";
            EXPECT_FALSE(visible(CSectorGraph::kPlaceholderId));
            for (int id : {D::IDC_GRAPH_LABEL1, D::IDC_GRAPH_LABEL2}) EXPECT_EQ(visible(id), !bShutOff) << id;
            EXPECT_EQ(d.ItemText(hDlg, D::IDC_INK2_NAME).empty(), false) << "the name of ink 1";
            EXPECT_EQ(d.ItemText(hDlg, D::IDC_MESSAGE).find(L"Printing stops") != std::wstring::npos, bShutOff);
            // A slot of 0 means that no setup command was sent, which is expected of all six tanks
            // in the shut-off layout.
            for (const MeterOptions& o : Options(d, hDlg)) EXPECT_EQ(o.iSlot != 0, !bShutOff) << "tank set up";
            if (bShutOff) {
                d.Flush();
                klvtest::SaveScreenshot(L"inkorder_dialog_shutoff.png", hDlg);
            }
        });
    }
    // The profile is the installed file shared with other tests, so the entry must go or they
    // would all get the shut-off layout.
    WritePrivateProfileStringW(kModel, L"ShutOffDefON", nullptr, profile.c_str());
}

TEST_F(InkOrderDialog, BuyOpensTheShopWithTheInkStatusAndStaysOpen) {
    UrlRecorder browser;
    InkOrderDlgParam param = Param(kOrderTypeAuto20);
    EXPECT_EQ(RunDialog(param, D::IDC_CANCEL,
                        [&](klvtest::DialogDriver& d, HWND hDlg) {
                            // Posted, not sent: the Buy command opens a modal question and does
                            // not return until that is answered, so a sent message would block the
                            // code that has to answer it.
                            PostMessageW(hDlg, WM_COMMAND, D::IDC_BUY, 0);
                            HWND hQuestion = nullptr;
                            ASSERT_TRUE(PumpUntil([&] {
                                hQuestion = FindWindowW(L"#32770", L"Online Ink Purchase Utility");
                                return hQuestion != nullptr;
                            }));
                            klvtest::DialogDriver::PressButton(hQuestion, IDOK);
                            EXPECT_TRUE(PumpUntil([&] { return !IsWindow(hQuestion); }));
                            // The buy command has been handled to its end.
                            ASSERT_TRUE(d.Flush());
                            EXPECT_TRUE(IsWindow(hDlg)) << "the dialog stays open";
                        }),
              2);
    std::vector<std::wstring> urls = UrlRecorder::Opened(m_records, 1);
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_NE(urls[0].find(L"https://www.zorva.example/ink/order/KSI-100"), std::wstring::npos) << urls[0];
    // The levels are those of kInkLeft in decimal, with the byte 255 written as NA. They are
    // compared from the end of the address, because whatever stands in front of the shop address
    // does not matter here.
    const std::wstring suffix = L"inkstatus?count=6&levels=45,8,100,NA,12,0";
    EXPECT_EQ(urls[0].substr(urls[0].size() - suffix.size()), suffix) << urls[0];
}

// Order type 3 (menu) gets no levels from the program: the dialog asks the printer itself.
class InkOrderMenu : public InkOrderDialog {
protected:
    // Sets up the simulated printer before the dialog opens: the device id supplies the model to
    // be matched, and the reply holds the levels the dialog will read.
    void Script(const std::string& deviceId, const statustest::Bytes& reply) {
        tqsim::PrinterSimulatorScript script;
        script.Printer(Printer())
            .DeviceId(deviceId)
            .Channel(TQ_CHANNEL_LOCAL_STATUS, 0x0004)
            .Channel(TQ_CHANNEL_LOCAL, 0x0007)
            .Status(reply);
        ASSERT_TRUE(m_sim.Apply(script));
    }
    static statustest::Bytes Reply(int iInks) {
        // Cartridge and colour codes of the six inks of the default order, levels 50, 40, ...
        const uint8_t inks[6][2] = {{1, 0}, {3, 1}, {6, 4}, {4, 2}, {7, 5}, {5, 3}};
        statustest::Bytes block = {3};
        // Each ink adds three bytes: cartridge code, colour code and level. The level is 50 - 10 *
        // i, so six inks give 50, 40, 30, 20, 10 and 0. Asking for five leaves out the last ink
        // only.
        for (int i = 0; i < iInks; ++i) block.insert(block.end(), {inks[i][0], inks[i][1], uint8_t(50 - 10 * i)});
        return statustest::BinaryReply({statustest::Element(0x01, {0x04}), statustest::Element(0x0F, block)});
    }
    std::array<MeterState, 6> MetersOfMenu() {
        std::array<MeterState, 6> meters{};
        // The empty level text is what makes the dialog turn to the printer.
        InkOrderDlgParam param = Param(kOrderTypeMenu, L"");
        EXPECT_EQ(RunDialog(param, D::IDC_CANCEL,
                            [&](klvtest::DialogDriver& d, HWND hDlg) {
                                meters = Meters(d, hDlg);
                                EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hDlg, D::IDC_BUY)));
                                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, D::IDC_REMIND_LATER)));
                            }),
                  2);
        return meters;
    }

    tqsim::ScopedPrinterSimulator m_sim;
};

TEST_F(InkOrderMenu, ReadsTheLevelsFromThePrinter) {
    // The model is spelled in small letters here and is still accepted, so the comparison ignores
    // case.
    Script("MFG:Zorva;MDL:ksi-100;CLS:PRINTER;", Reply(6));
    std::array<MeterState, 6> meters = MetersOfMenu();
    // The sixth ink has level 0 and is checked by its command alone. The fifth, at 10, is checked
    // twice: the level was read, and it counts as low.
    const int levels[] = {50, 40, 30, 20, 10};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(meters[i].iLevel, levels[i]) << "tank " << i + 1;
    EXPECT_EQ(meters[4].iLastCommand, INKCMD_TANK_LOW);
    EXPECT_EQ(meters[5].iLastCommand, INKCMD_TANK_EMPTY);
}

TEST_F(InkOrderMenu, RefusesAnotherModelOrAReplyWithoutSixInks) {
    struct Case {
        const char* name;
        std::string deviceId;
        int iInks;
    } cases[] = {{"another model", "MFG:Zorva;MDL:KSI-200;", 6},
                 {"no model field", "MFG:Zorva;CLS:PRINTER;", 6},
                 {"five inks", "MFG:Zorva;MDL:KSI-100;", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script(c.deviceId, Reply(c.iInks));
        // A refused reply is dropped as a whole. With five good inks in it, all six tanks still
        // show the mark with level 0, not five levels and one gap.
        for (const MeterState& m : MetersOfMenu()) {
            EXPECT_EQ(m.iLastCommand, INKCMD_TANK_MARK);
            EXPECT_EQ(m.iLevel, 0);
        }
    }
}

}  // namespace

namespace {

// The sample driver's ink-order program (the recorder as klvorder.EXE) calls PrQuorilPopUp of
// the driver's klvcore.dll, as the real program does; the dialog runs in that process.
TEST_F(InkOrderDialog, InkOrderProgramCallsTheExport) {
    ClearKeyValues();
    const std::wstring orderExe = InstallFile(L"klvorder.EXE");
    // Paths and names are quoted because they may contain blanks. The mode and the three digit
    // strings have none and go without quotes.
    std::wstring commandLine = L"\"" + orderExe + L"\" --quoril-popup \"" + InstallFile(L"klvcore.dll") + L"\" \"" +
                               Printer() + L"\" \"" + kDriver + L"\" \"" + Port() + L"\" \"" + kModel + L"\" auto10 " +
                               kInkLeft + L" " + kNotifyCodes + L" " + kInkCodes;
    klvtest::StartedProgram program(commandLine);
    ASSERT_TRUE(program.Started());
    // The dialog belongs to another process, so it is found by process id and window title and
    // driven with posted messages.
    const HWND hDlg = klvtest::DialogDriver::WaitForProcessDialog(program.Id(), L"Ink Order", 20000);
    EXPECT_NE(hDlg, nullptr) << "the dialog runs in the program's process";
    // An if instead of an ASSERT, so the program's end is still checked when no dialog came up.
    if (hDlg) {
        EXPECT_EQ(klvtest::DialogDriver::ItemText(hDlg, D::IDC_HEADING), L"Ink is running low");
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hDlg, D::IDC_REMIND_LATER))) << "AUTO10 is order type 5";
        PostMessageW(hDlg, WM_COMMAND, D::IDC_CANCEL, 0);
    }
    EXPECT_EQ(program.WaitForCleanEnd(20000), std::optional<DWORD>(0)) << "the export returned 1";
    // Written by the other process and read here: Cancel has the same effect there as in the
    // dialog tests above.
    EXPECT_EQ(KeyValue(L"InkOrderDisable"), 1u);
}

// PrQuorilPopUp run by a program as the ink-order program runs it: the dialog shows only for a
// known mode, for the printer's own ink-order program and once per printer. A call that shows
// nothing lets its program end on its own.
class QuorilPopUp : public InkOrderDialog {
protected:
    // Builds the same command line for each test; only the program's name and the mode differ, so
    // a different outcome comes from one of these two.
    static klvtest::StartedProgram Call(const std::wstring& exeName, const std::wstring& mode) {
        return klvtest::StartedProgram(L"\"" + InstallFile(exeName) + L"\" --quoril-popup \"" +
                                       InstallFile(L"klvcore.dll") + L"\" \"" + Printer() + L"\" \"" + kDriver +
                                       L"\" \"" + Port() + L"\" \"" + kModel + L"\" " + mode + L" " + kInkLeft + L" " +
                                       kNotifyCodes + L" " + kInkCodes);
    }
};

TEST_F(QuorilPopUp, NothingForAnUnknownModeOrAnotherProgram) {
    ClearKeyValues();
    // Each case has one thing wrong: the right program with an unknown mode, then a valid mode
    // under another program's name.
    const struct {
        const wchar_t* exeName;
        const wchar_t* mode;
    } cases[] = {{L"klvorder.EXE", L"AUTO15"}, {L"klvinkmon.EXE", L"auto10"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(std::wstring(c.exeName)) << " "
                                        << testing::PrintToString(std::wstring(c.mode)));
        klvtest::StartedProgram program = Call(c.exeName, c.mode);
        ASSERT_TRUE(program.Started());
        EXPECT_EQ(program.WaitForCleanEnd(20000), std::optional<DWORD>(0)) << "ended without a dialog";
    }
    // Closing a dialog would have set this value, so its absence confirms that none was shown and
    // cancelled.
    EXPECT_EQ(KeyValue(L"InkOrderDisable"), 0xFFFFFFFFu);
}

TEST_F(QuorilPopUp, MenuModeShowsTheMenuOrder) {
    // The mode is in capitals here and in small letters in the other tests; both spellings are
    // accepted.
    klvtest::StartedProgram program = Call(L"klvorder.EXE", L"MENU");
    ASSERT_TRUE(program.Started());
    const HWND hDlg = klvtest::DialogDriver::WaitForProcessDialog(program.Id(), L"Ink Order", 20000);
    ASSERT_NE(hDlg, nullptr);
    EXPECT_EQ(klvtest::DialogDriver::ItemText(hDlg, D::IDC_HEADING), L"") << "order type 3 has no heading";
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hDlg, D::IDC_REMIND_LATER)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hDlg, D::IDC_BUY)));
    // The display shows the other program's dialog painted, down to its buy button's face.
    RECT rcDlg{}, rcBuy{};
    GetWindowRect(hDlg, &rcDlg);
    GetWindowRect(GetDlgItem(hDlg, D::IDC_BUY), &rcBuy);
    const klvtest::Capture shown = klvtest::CaptureScreen(hDlg);
    // The button's rectangle is in screen coordinates and the picture starts at the dialog's
    // corner, so the dialog's position is subtracted. The point lies 4 pixels inside the left edge
    // at half height, clear of the border.
    EXPECT_EQ(shown.At(rcBuy.left - rcDlg.left + 4, (rcBuy.top + rcBuy.bottom) / 2 - rcDlg.top), RGB(0xFF, 0xCC, 0));
    klvtest::SaveScreenshot(L"inkorder_menu_order.png", hDlg);
    PostMessageW(hDlg, WM_COMMAND, D::IDC_CANCEL, 0);
    EXPECT_EQ(program.WaitForCleanEnd(20000), std::optional<DWORD>(0));
}

TEST_F(QuorilPopUp, ASecondCallWhileTheDialogIsOpenShowsNothing) {
    klvtest::StartedProgram first = Call(L"klvorder.EXE", L"auto10");
    ASSERT_TRUE(first.Started());
    const HWND hDlg = klvtest::DialogDriver::WaitForProcessDialog(first.Id(), L"Ink Order", 20000);
    ASSERT_NE(hDlg, nullptr);
    // Started only after the first dialog is on screen, so the two calls cannot race for which one
    // shows it.
    klvtest::StartedProgram second = Call(L"klvorder.EXE", L"auto10");
    ASSERT_TRUE(second.Started());
    EXPECT_EQ(second.WaitForCleanEnd(20000), std::optional<DWORD>(0)) << "ended without a dialog of its own";
    EXPECT_TRUE(IsWindow(hDlg)) << "the first dialog stays";
    // The first dialog is cancelled only after the second program has ended; closing it earlier
    // would let the second call show its own.
    PostMessageW(hDlg, WM_COMMAND, D::IDC_CANCEL, 0);
    EXPECT_EQ(first.WaitForCleanEnd(20000), std::optional<DWORD>(0));
}

}  // namespace
