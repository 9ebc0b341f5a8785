// PrStartPreference through the built library: the settings it reads, normalises and writes,
// the notification list, the tray icon chooser, one preferences window per printer across
// processes, the results of a start that fails, and the tray program after OK.
#include <windows.h>

#include <commctrl.h>
#include <winspool.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DialogDriver.h"
#include "HostQuit.h"
#include "PreferenceFixture.h"
#include "ProgramRecords.h"
#include "Screenshot.h"

namespace apitest {
namespace {

using klvtest::DialogDriver;

// The notification list's entries as "text=state" in list order, read on the dialog's thread.
std::wstring ListEntries(DialogDriver& d, HWND hList) {
    // Each entry also carries its image index after a slash, so a ticked jam entry reads "Paper
    // jam=On/1;" and an unticked one "Paper jam=Off/0;". An empty list gives an empty string.
    std::wstring entries;
    d.OnUiThread([&] {
        const int n = ListView_GetItemCount(hList);
        for (int i = 0; i < n; ++i) {
            wchar_t text[MAX_PATH] = {}, state[MAX_PATH] = {};
            ListView_GetItemText(hList, i, 0, text, MAX_PATH);
            ListView_GetItemText(hList, i, 1, state, MAX_PATH);
            // The zeroed structure leaves the subitem at 0, so the image read is the one beside
            // the entry's own text, not one in the state column.
            LVITEMW item{};
            item.mask = LVIF_IMAGE;
            item.iItem = i;
            ListView_GetItem(hList, &item);
            entries += std::wstring(text) + L"=" + state + L"/" + std::to_wstring(item.iImage) + L";";
        }
    });
    return entries;
}

// Two rules are checked in turn: a missing value is filled in even when the window is cancelled,
// while odd values that are present stay raw on Cancel and are cleaned up by OK.
TEST_F(PreferenceExport, StoredValuesAreKeptOnCancelAndNormalisedOnOk) {
    EXPECT_EQ(1, StartAndPress(IDCANCEL));  // makes the monitoring key with the model's defaults
    // The key path is the base of the registry calls that follow. Without it they would address
    // the wrong place, so the test stops here.
    ASSERT_FALSE(printer.MonitoringKey().empty());
    // Only this one value goes and the key stays, which makes the next start meet a key that
    // exists but is incomplete.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, printer.MonitoringKey().c_str(), L"TrayIconSelected");
    EXPECT_EQ(1, StartAndPress(IDCANCEL));
    EXPECT_EQ(std::optional<DWORD>(0), Dword(L"TrayIconSelected"));  // the profile's default, written back

    // A box is ticked only by a stored 1. The first row stores 2, 5 and 7: both boxes open
    // unticked, Cancel leaves 2, 5 and 7 in place, and OK writes 0, 0 and 0. A selection of 3
    // survives OK, while 7 and 0xFFFFFFFF fall back to 0. The last row shows that a selection is
    // kept although the tray box is off.
    const struct {
        DWORD sound, trayEnable, selected;
        bool soundTicked, trayTicked;
        DWORD selectedAfterOk;
    } cases[] = {
        {2, 5, 7, false, false, 0},
        {1, 1, 3, true, true, 3},
        {0, 1, 0xFFFFFFFF, false, true, 0},
        {1, 0, 2, true, false, 2},
    };
    for (const auto& c : cases) {
        // The values are stored afresh in every pass because the OK of the previous pass has
        // rewritten them.
        SetDword(L"SoundNotifyEnable", c.sound);
        SetDword(L"TrayIconEnable", c.trayEnable);
        SetDword(L"TrayIconSelected", c.selected);
        EXPECT_EQ(1, StartDriven([&](DialogDriver&, HWND hDlg) {
                      EXPECT_EQ(c.soundTicked, Checked(hDlg, kSound));
                      EXPECT_EQ(c.trayTicked, Checked(hDlg, kTray));
                      DialogDriver::PressButton(hDlg, IDCANCEL);
                  }));
        // Still the raw numbers: reading 2 as "not ticked" for display must not leak into the
        // registry when the user cancels.
        EXPECT_EQ(std::optional<DWORD>(c.sound), Dword(L"SoundNotifyEnable"));
        EXPECT_EQ(std::optional<DWORD>(c.trayEnable), Dword(L"TrayIconEnable"));
        EXPECT_EQ(std::optional<DWORD>(c.selected), Dword(L"TrayIconSelected"));
        // Nothing is touched before OK, so whatever changes in the registry comes from the
        // normalising alone. The result is 0 for OK, against 1 for Cancel.
        EXPECT_EQ(0, StartAndPress(IDOK));
        EXPECT_EQ(std::optional<DWORD>(c.soundTicked ? 1 : 0), Dword(L"SoundNotifyEnable"));
        EXPECT_EQ(std::optional<DWORD>(c.trayTicked ? 1 : 0), Dword(L"TrayIconEnable"));
        EXPECT_EQ(std::optional<DWORD>(c.selectedAfterOk), Dword(L"TrayIconSelected"));
    }
}

// Entry 0 is switched with the mouse and entry 2 with the keyboard, so both input paths are
// covered, and entries 1 and 3 show that neither path spills over.
TEST_F(PreferenceExport, NotificationListTogglesByClickAndSpaceAndOkWritesNotify) {
    EXPECT_EQ(
        0, StartDriven([&](DialogDriver& d, HWND hDlg) {
            HWND hList = GetDlgItem(hDlg, kNotifyList);
            // The resource library's entries in its order; the profile turns all four on.
            EXPECT_EQ(L"Out of paper=On/1;Paper jam=On/1;Ink is low=On/1;Printer error=On/1;", ListEntries(d, hList));
            // The positions are taken from the live list instead of being fixed, because they
            // depend on the font and on the column layout.
            RECT label{}, below{};
            d.OnUiThread([&] {
                ListView_GetItemRect(hList, 0, &label, LVIR_LABEL);
                ListView_GetItemRect(hList, 3, &below, LVIR_BOUNDS);
            });
            // The flush after each click comes before the next step, so that the inputs are dealt
            // with one at a time and in order.
            auto clickAt = [&](int x, int y) {
                DialogDriver::Click(hList, x, y);
                d.Flush();
            };
            clickAt(label.left + 4, (label.top + label.bottom) / 2);
            clickAt(4, below.bottom + 12);  // beside the entries: nothing
            // The space key acts on the current entry, so entry 2 gets both selection and focus
            // first. Otherwise the key could switch the entry clicked before.
            d.OnUiThread(
                [&] { ListView_SetItemState(hList, 2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED); });
            DialogDriver::KeyDown(hList, VK_SPACE);
            d.Flush();
            // Had the click below the last entry counted, one more state would differ here.
            EXPECT_EQ(L"Out of paper=Off/0;Paper jam=On/1;Ink is low=Off/0;Printer error=On/1;", ListEntries(d, hList));
            klvtest::SaveScreenshot(L"preferences_notifications.png", hDlg);
            DialogDriver::PressButton(hDlg, IDOK);
        }));
    // Value names are the status numbers: 12 out of paper, 11 jam, 9 ink low, 501 error.
    EXPECT_EQ(std::optional<DWORD>(0), Dword(L"012", L"Notify"));
    // The names are padded to three digits, so 9 is stored as 009. Entries the user did not touch
    // are written as well, here as 1.
    EXPECT_EQ(std::optional<DWORD>(1), Dword(L"011", L"Notify"));
    EXPECT_EQ(std::optional<DWORD>(0), Dword(L"009", L"Notify"));
    EXPECT_EQ(std::optional<DWORD>(1), Dword(L"501", L"Notify"));
}

// The widths are compared with texts measured at run time, so the test holds for whatever font the
// dialog gets.
TEST_F(PreferenceExport, NotificationColumnsShareTheWidthAndFitTheirTexts) {
    EXPECT_EQ(1, StartDriven([&](DialogDriver& d, HWND hDlg) {
                  HWND hList = GetDlgItem(hDlg, kNotifyList);
                  int first = 0, second = 0, widestEntry = 0, stateTitle = 0;
                  RECT client{}, icon{};
                  d.OnUiThread([&] {
                      first = ListView_GetColumnWidth(hList, 0);
                      second = ListView_GetColumnWidth(hList, 1);
                      GetClientRect(hList, &client);
                      ListView_GetItemRect(hList, 0, &icon, LVIR_ICON);
                      HDC hdc = GetDC(hList);
                      // A fresh device context has the system font selected. The list's own font
                      // must go in first, or the measured widths would not be those the list draws
                      // with.
                      HGDIOBJ old = SelectObject(hdc, reinterpret_cast<HGDIOBJ>(SendMessageW(hList, WM_GETFONT, 0, 0)));
                      // The first four texts compete for the widest entry of column 0. The last is
                      // the title of the state column and is kept apart.
                      for (const wchar_t* text :
                           {L"Out of paper", L"Paper jam", L"Ink is low", L"Printer error", L"Pop up"}) {
                          SIZE size{};
                          GetTextExtentPoint32W(hdc, text, static_cast<int>(wcslen(text)), &size);
                          if (std::wstring(text) == L"Pop up")
                              stateTitle = size.cx;
                          else
                              widestEntry = std::max<int>(widestEntry, size.cx);
                      }
                      // The previous font goes back before the context is released, since the
                      // list's font belongs to the control and must not stay selected.
                      SelectObject(hdc, old);
                      ReleaseDC(hList, hdc);
                  });
                  // The sum must match exactly: a larger one would bring a horizontal scroll bar,
                  // a smaller one would leave an empty strip at the right.
                  EXPECT_EQ(client.right - client.left, first + second);
                  // The icon shares the first column with the text, so its width is added to that
                  // of the widest entry.
                  EXPECT_GE(first, widestEntry + (icon.right - icon.left));
                  EXPECT_GE(second, stateTitle);
                  DialogDriver::PressButton(hDlg, IDCANCEL);
              }));
}

TEST_F(PreferenceExport, DefaultsRestoreTheListAndSoundButNotTheTrayIcon) {
    // This makes "off" the model's default for the paper jam entry, so a restored default can be
    // told apart from simply switching everything on.
    ScopedProfileValue defaultItem(L"KSI-100", L"ITEM011", L"0");
    EXPECT_EQ(0, StartDriven([&](DialogDriver& d, HWND hDlg) {
                  HWND hList = GetDlgItem(hDlg, kNotifyList);
                  // Three settings are moved away from their defaults before Defaults is pressed:
                  // sound off, tray off, and entry 0 off through the space key below.
                  d.OnUiThread([&] {
                      SendDlgItemMessageW(hDlg, kSound, BM_SETCHECK, BST_UNCHECKED, 0);
                      SendDlgItemMessageW(hDlg, kTray, BM_SETCHECK, BST_UNCHECKED, 0);
                      ListView_SetItemState(hList, 0, LVIS_SELECTED, LVIS_SELECTED);
                  });
                  DialogDriver::KeyDown(hList, VK_SPACE);
                  d.Flush();
                  DialogDriver::PressButton(hDlg, kDefaults);
                  d.Flush();
                  EXPECT_TRUE(Checked(hDlg, kSound));
                  // The tray box keeps the user's change, while the sound box beside it has been
                  // ticked again.
                  EXPECT_FALSE(Checked(hDlg, kTray));
                  // Paper jam keeps the state it was read with until the defaults say otherwise.
                  EXPECT_EQ(L"Out of paper=On/1;Paper jam=Off/0;Ink is low=On/1;Printer error=On/1;",
                            ListEntries(d, hList));
                  DialogDriver::PressButton(hDlg, IDOK);
              }));
    // Defaults alters the window's state and the OK after it stores that state, so the profile's 0
    // for paper jam arrives in the registry.
    EXPECT_EQ(std::optional<DWORD>(0), Dword(L"011", L"Notify"));
    EXPECT_EQ(std::optional<DWORD>(1), Dword(L"SoundNotifyEnable"));
}

TEST_F(PreferenceExport, LanguageSectionWithoutSoundHidesTheSoundBox) {
    ScopedProfileValue sound(L"English", L"SOUND", L"0");
    // This first start creates the monitoring key, so that a sound value can be stored in it
    // before the start that matters.
    EXPECT_EQ(1, StartAndPress(IDCANCEL));
    // A stored 1 would normally tick the box. The unticked box below is therefore due to the
    // language section and not to a missing value.
    SetDword(L"SoundNotifyEnable", 1);
    EXPECT_EQ(0, StartDriven([&](DialogDriver&, HWND hDlg) {
                  EXPECT_FALSE(IsWindowVisible(GetDlgItem(hDlg, kSound)));
                  EXPECT_FALSE(IsWindowVisible(GetDlgItem(hDlg, kSoundIcon)));
                  EXPECT_FALSE(Checked(hDlg, kSound));
                  DialogDriver::PressButton(hDlg, IDOK);
              }));
    // OK writes the state of the hidden box, so the stored 1 is replaced by 0.
    EXPECT_EQ(std::optional<DWORD>(0), Dword(L"SoundNotifyEnable"));
}

// The model's default sound is on, but the hidden box keeps it off through Defaults and OK.
TEST_F(PreferenceExport, DefaultsKeepTheSoundOffWhileTheLanguageSectionHidesIt) {
    ScopedProfileValue sound(L"English", L"SOUND", L"0");
    // With a default of 1, Defaults would tick the box if it looked at the model's section alone.
    ScopedProfileValue defaultSound(L"KSI-100", L"SoundNotifyEnable", L"1");
    EXPECT_EQ(0, StartDriven([&](DialogDriver& d, HWND hDlg) {
                  DialogDriver::PressButton(hDlg, kDefaults);
                  d.Flush();
                  EXPECT_FALSE(Checked(hDlg, kSound));
                  DialogDriver::PressButton(hDlg, IDOK);
              }));
    EXPECT_EQ(std::optional<DWORD>(0), Dword(L"SoundNotifyEnable"));
}

TEST_F(PreferenceExport, IconChooserSpreadsTheIconsFramesTheChosenOneAndLooksDisabledWhenOff) {
    // The cancelled start makes the monitoring key, which the two values below are then stored in.
    EXPECT_EQ(1, StartAndPress(IDCANCEL));
    SetDword(L"TrayIconEnable", 1);
    SetDword(L"TrayIconSelected", 1);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT), window = GetSysColor(COLOR_WINDOW);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // Each channel is averaged separately with integer division: 240 and 255 give 247. The
    // division must round the same way as the painting, because the colour is compared for
    // equality further down.
    const COLORREF mixed = RGB((GetRValue(face) + GetRValue(window)) / 2, (GetGValue(face) + GetGValue(window)) / 2,
                               (GetBValue(face) + GetBValue(window)) / 2);
    EXPECT_EQ(0, StartDriven([&](DialogDriver& d, HWND hDlg) {
                  HWND hIcons = GetDlgItem(hDlg, kIconList);
                  // The list view places its items when it paints: read the rectangles after a capture.
                  klvtest::Capture cap = d.CaptureWindow(hIcons);
                  ASSERT_FALSE(cap.Empty());
                  RECT client{}, icons[3]{};
                  d.OnUiThread([&] {
                      GetClientRect(hIcons, &client);
                      for (int i = 0; i < 3; ++i) ListView_GetItemRect(hIcons, i, &icons[i], LVIR_ICON);
                  });
                  EXPECT_EQ(3, ListView_GetItemCount(hIcons));
                  // Neither scroll bar may appear, so the three icons have to fit into the control
                  // as it is.
                  EXPECT_FALSE(GetWindowLongW(hIcons, GWL_STYLE) & WS_HSCROLL);
                  EXPECT_FALSE(GetWindowLongW(hIcons, GWL_STYLE) & WS_VSCROLL);
                  int centres[3];
                  for (int i = 0; i < 3; ++i) {
                      centres[i] = (icons[i].left + icons[i].right) / 2;
                      EXPECT_EQ(icons[0].top, icons[i].top) << "one row";
                  }
                  // Halving the rectangles in integers can shift a centre by a pixel, hence the
                  // tolerance of 1.
                  EXPECT_NEAR(centres[1] - centres[0], centres[2] - centres[1], 1);
                  EXPECT_GT(centres[0], client.left + 16);
                  EXPECT_LT(centres[2], client.right - 16);
                  // The outer frame: 17 + 4 pixels from the centre of the icon, highlight for the chosen one.
                  for (int i = 0; i < 3; ++i) {
                      // One pixel per icon is enough: with a centre at x = 60 the sample is taken
                      // at x = 39, halfway down the icon, where the left side of the frame runs.
                      const int cy = (icons[i].top + icons[i].bottom) / 2;
                      const COLORREF expected = i == 1 ? highlight : window;
                      EXPECT_EQ(expected, cap.At(centres[i] - 21, cy)) << "icon " << i;
                  }
                  klvtest::SaveScreenshot(L"preferences_icons.png", hDlg);
                  // Ticking another icon moves the frame and the choice.
                  d.OnUiThread([&] { ListView_SetItemState(hIcons, 2, LVIS_SELECTED, LVIS_SELECTED); });
                  // The pending repaint is carried out before the new capture, which would
                  // otherwise risk showing the old frame.
                  d.OnUiThread([&] { UpdateWindow(hIcons); });
                  cap = d.CaptureWindow(hIcons);
                  // The rectangles read earlier still serve, since choosing another icon moves the
                  // frame but not the icons.
                  EXPECT_EQ(highlight, cap.At(centres[2] - 21, (icons[2].top + icons[2].bottom) / 2));
                  EXPECT_EQ(window, cap.At(centres[1] - 21, (icons[1].top + icons[1].bottom) / 2));
                  // Off: no icons on the mixed background.
                  d.OnUiThread([&] { SendDlgItemMessageW(hDlg, kTray, BM_CLICK, 0, 0); });
                  // BM_CLICK notifies the dialog as a real click does, which BM_SETCHECK would
                  // not. The dialog answers by emptying the list.
                  EXPECT_EQ(0, ListView_GetItemCount(hIcons));
                  cap = d.CaptureWindow(hIcons);
                  // The sample lies where the middle icon was, so it shows that the icon is gone
                  // as well as the new background.
                  EXPECT_EQ(mixed, cap.At(centres[1], (icons[1].top + icons[1].bottom) / 2));
                  klvtest::SaveScreenshot(L"preferences_icons_off.png", hDlg);
                  DialogDriver::PressButton(hDlg, IDOK);
              }));
    EXPECT_EQ(std::optional<DWORD>(0), Dword(L"TrayIconEnable"));
    // The choice made before the box was switched off is still stored, although the list was empty
    // when OK was pressed.
    EXPECT_EQ(std::optional<DWORD>(2), Dword(L"TrayIconSelected"));
}

TEST_F(PreferenceExport, ASecondWindowForThePrinterEndsAtOnceAndLeavesTheFirstItsSlot) {
    // Both start at 0, which differs from the expected 1, so a call that was not made would be
    // noticed.
    int second = 0, third = 0;
    EXPECT_EQ(1, StartDriven([&](DialogDriver&, HWND hDlg) {
                  second = StartFromAnotherProcess();
                  // The third attempt matters as much as the second: a refused start that released
                  // the slot on its way out would let this one open a window.
                  third = StartFromAnotherProcess();
                  DialogDriver::PressButton(hDlg, IDCANCEL);
              }));
    EXPECT_EQ(1, second);
    EXPECT_EQ(1, third);
    // The slot is free again once the first has closed.
    EXPECT_EQ(1, StartAndPress(IDCANCEL));
}

TEST_F(PreferenceExport, ResultsForAMissingLibraryATemplateThatDoesNotRunAndAMaskedPrinter) {
    DialogDriver driver(30000);
    // A failed ASSERT inside the callback leaves only the callback. This flag lets the test body
    // know that the message box was really found and answered.
    bool told = false;
    EXPECT_EQ(255, driver.Run([&] { return Start(klvprinters::SampleInstallDir() + L"\\missing.dll"); },
                              [&](DialogDriver& d) {
                                  HWND hBox = d.WaitForDialog(L"Zorva Kelvano 3", 15000);
                                  ASSERT_NE(nullptr, hBox);
                                  told = true;
                                  DialogDriver::PressButton(hBox, IDOK);
                              }));
    EXPECT_TRUE(told);
    // A library without template 100: the dialog cannot be created.
    EXPECT_EQ(253, Start(klvprinters::SampleInstallDir() + L"\\klvbmp.dll"));
    {
        HANDLE hPrinter = nullptr;
        // Writing printer data needs administrative access to the printer, which the default
        // access of an opened handle does not promise.
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(printer.Name().c_str()), &hPrinter, &defaults));
        const DWORD one = 1;
        const DWORD set = SetPrinterDataW(hPrinter, const_cast<LPWSTR>(L"KLVSetting"), REG_DWORD,
                                          reinterpret_cast<LPBYTE>(const_cast<DWORD*>(&one)), sizeof one);
        // The handle is closed before the result is asserted, because a failing ASSERT leaves the
        // function at once and would leak it.
        ClosePrinter(hPrinter);
        ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), set);
    }
    // No driver is there to press a button, so the result 1 has to come back without a window
    // waiting for an answer.
    EXPECT_EQ(1, Start());
    EXPECT_EQ(1, core.PrStartPreference(printer.Name().c_str(), printer.Driver().c_str(), L"", L"KSI-100",
                                        Profile().c_str(), klvprinters::SampleResourceLibrary().c_str()));
}

TEST_F(PreferenceExport, OkWritesTheLogonEntryAndStartsOrRemovesTheTrayProgram) {
    // The records exist before the first OK, so that the start it causes can be waited for below.
    klvtest::ProgramRecords records;
    EXPECT_EQ(0, StartDriven([&](DialogDriver&, HWND hDlg) {
                  SendDlgItemMessageW(hDlg, kTray, BM_SETCHECK, BST_CHECKED, 0);
                  DialogDriver::PressButton(hDlg, IDOK);
              }));
    wchar_t run[1024] = {};
    // The size is in bytes, not characters, and the call overwrites it with the size of the data.
    DWORD cb = sizeof run;
    EXPECT_EQ(ERROR_SUCCESS,
              RegGetValueW(HKEY_CURRENT_USER, kRunKey, printer.Name().c_str(), RRF_RT_REG_SZ, nullptr, run, &cb));
    // The entry is named after the printer. Its command line has the quoted program path, then the
    // switch, then the opening quote of a further argument.
    EXPECT_NE(std::wstring(run).find(L"klvtrayrec.EXE\" /FU \""), std::wstring::npos) << run;
    auto started = records.WaitFor(L"klvtrayrec.EXE", 1);
    // The test stops on any other count, since the first record is accessed next.
    ASSERT_EQ(1u, started.size());
    const std::string addFile(started[0].commandFile.begin(), started[0].commandFile.end());

    EXPECT_EQ(0, StartDriven([&](DialogDriver&, HWND hDlg) {
                  SendDlgItemMessageW(hDlg, kTray, BM_SETCHECK, BST_UNCHECKED, 0);
                  DialogDriver::PressButton(hDlg, IDOK);
              }));
    // With no buffer and no size the call only tells whether the value exists, and after this OK
    // it must be gone.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegGetValueW(HKEY_CURRENT_USER, kRunKey, printer.Name().c_str(), RRF_RT_REG_SZ,
                                                 nullptr, nullptr, nullptr));
    // The count includes the start from the first OK, so 2 means that one more start followed.
    auto both = records.WaitFor(L"klvtrayrec.EXE", 2);
    ASSERT_EQ(2u, both.size());
    int removes = 0;
    for (const auto& r : both) {
        // The command file is held as bytes and read as UTF-16, so the length is halved: 20 bytes
        // are 10 characters.
        const std::wstring file(reinterpret_cast<const wchar_t*>(r.commandFile.data()), r.commandFile.size() / 2);
        if (file.find(L"/R") != std::wstring::npos) ++removes;
    }
    // Exactly one of the two files carries the remove switch. A value of 2 would mean that the
    // first OK had asked for removal too.
    EXPECT_EQ(1, removes);
}

// The host's loop ends while the preferences are open: no confirmation (253, nothing written,
// no tray program started), and the host's loop gets the quit with its code.
class PreferenceHostQuit : public PreferenceExport, public ::testing::WithParamInterface<klvtest::HostQuit> {};

TEST_P(PreferenceHostQuit, IsNoAnswerAndReachesTheHostsLoop) {
    // An entry left from earlier would spoil the check at the end. The result is ignored because a
    // missing entry is just as good.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, printer.Name().c_str());
    EXPECT_EQ(253, StartDriven([](DialogDriver& d, HWND hDlg) {
                  // With the box ticked, a quit mistaken for OK would write the logon entry, and
                  // the last check would find it.
                  SendDlgItemMessageW(hDlg, kTray, BM_SETCHECK, BST_CHECKED, 0);
                  klvtest::PostHostQuit(d, GetParam(), 42);
              }));
    // Comparing the whole list catches a lost quit, a doubled one and a changed code alike.
    EXPECT_EQ(std::vector<int>{42}, klvtest::TakeQuits());
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegGetValueW(HKEY_CURRENT_USER, kRunKey, printer.Name().c_str(), RRF_RT_REG_SZ,
                                                 nullptr, nullptr, nullptr));
}

INSTANTIATE_TEST_SUITE_P(By, PreferenceHostQuit,
                         ::testing::Values(klvtest::HostQuit::PostQuitMessage, klvtest::HostQuit::PostThreadMessage),
                         [](const ::testing::TestParamInfo<klvtest::HostQuit>& info) {
                             // The parameter's name becomes part of the test name, so a failure
                             // tells which way of quitting was in use.
                             return klvtest::HostQuitName(info.param);
                         });

TEST_F(PreferenceExport, PlainVariantScreenshot) {
    EXPECT_EQ(1, StartDriven([&](DialogDriver&, HWND hDlg) {
                  // This variant's template has no such control at all, so the lookup itself gives
                  // null.
                  EXPECT_EQ(nullptr, GetDlgItem(hDlg, kInkOrderPopup));
                  // Wine reports a version after Windows 2000 and the profile has no ShowSharedChk.
                  EXPECT_FALSE(IsWindowVisible(GetDlgItem(hDlg, kShared)));
                  klvtest::SaveScreenshot(L"preferences.png", hDlg);
                  DialogDriver::PressButton(hDlg, IDCANCEL);
              }));
}

// The shared box through the export: a generation-4 driver with the agent-control library,

}  // namespace
}  // namespace apitest
