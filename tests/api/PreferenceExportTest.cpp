// PrStartPreference through the built library: the settings it reads, normalises and writes,
// the notification list, the tray icon chooser, the promotion variant, one preferences window
// per printer across processes, and the tray program after OK.
#include <windows.h>

#include <commctrl.h>
#include <htmlhelp.h>
#include <winspool.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "AgentFixture.h"
#include "DialogDriver.h"
#include "ImportCounter.h"
#include "KlvCoreFixture.h"
#include "MonitorTargetKey.h"
#include "ProgramRecords.h"
#include "Screenshot.h"

namespace apitest {
namespace {

using klvtest::DialogDriver;

constexpr int kSound = 202, kSoundIcon = 201, kDefaults = 203, kIconList = 205, kTray = 206, kShared = 208;
constexpr int kNotifyList = 200, kInkOrderPopup = 31036, kBanner = 31037, kEnvCheck = 31038;
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::wstring Profile() { return klvprinters::SampleInstallDir() + L"\\KLVSMPL.PRF"; }

// A value of the installed model profile for one scope.
class ScopedProfileValue {
public:
    ScopedProfileValue(const wchar_t* section, const wchar_t* key, const wchar_t* value)
        : m_section(section), m_key(key) {
        wchar_t old[MAX_PATH] = {};
        m_had = GetPrivateProfileStringW(section, key, L"\x1", old, MAX_PATH, Profile().c_str()) > 0 && old[0] != 1;
        m_old = old;
        WritePrivateProfileStringW(section, key, value, Profile().c_str());
    }
    ~ScopedProfileValue() {
        WritePrivateProfileStringW(m_section.c_str(), m_key.c_str(), m_had ? m_old.c_str() : nullptr,
                                   Profile().c_str());
    }

private:
    std::wstring m_section, m_key, m_old;
    bool m_had = false;
};

bool Checked(HWND hDlg, int id) { return IsDlgButtonChecked(hDlg, id) == BST_CHECKED; }

// The library's HTML Help calls, recorded instead of made, and its "What's This?" menu, which
// answers with its item at once: both replaced through the library's import table for a scope.
struct HelpCall {
    UINT uCommand;
    std::wstring file;
};
std::mutex g_helpLock;
std::vector<HelpCall> g_helpCalls;

HWND WINAPI RecordHtmlHelp(HWND, LPCWSTR lpszFile, UINT uCommand, DWORD_PTR) {
    std::lock_guard<std::mutex> lock(g_helpLock);
    g_helpCalls.push_back({uCommand, lpszFile ? lpszFile : L""});
    return nullptr;
}

FARPROC WINAPI ProcOrHelpRecorder(HMODULE hModule, LPCSTR lpszName) {
    if (!IS_INTRESOURCE(lpszName) && std::string(lpszName) == "HtmlHelpW")
        return reinterpret_cast<FARPROC>(&RecordHtmlHelp);
    return GetProcAddress(hModule, lpszName);
}

BOOL WINAPI ChooseTheItem(HMENU hMenu, UINT, int, int, int, HWND, const RECT*) {
    return static_cast<BOOL>(GetMenuItemID(hMenu, 0));
}

class ScopedHelpRecorder {
public:
    explicit ScopedHelpRecorder(HMODULE hLibrary) : m_hLibrary(hLibrary) {
        std::lock_guard<std::mutex> lock(g_helpLock);
        g_helpCalls.clear();
        m_getProc = klvtest::ReplaceImport(hLibrary, "kernel32.dll", "GetProcAddress",
                                           reinterpret_cast<klvtest::ImportFunc>(&ProcOrHelpRecorder));
        m_trackMenu = klvtest::ReplaceImport(hLibrary, "user32.dll", "TrackPopupMenu",
                                             reinterpret_cast<klvtest::ImportFunc>(&ChooseTheItem));
    }
    ~ScopedHelpRecorder() {
        if (m_getProc) klvtest::ReplaceImport(m_hLibrary, "kernel32.dll", "GetProcAddress", m_getProc);
        if (m_trackMenu) klvtest::ReplaceImport(m_hLibrary, "user32.dll", "TrackPopupMenu", m_trackMenu);
    }
    ScopedHelpRecorder(const ScopedHelpRecorder&) = delete;
    ScopedHelpRecorder& operator=(const ScopedHelpRecorder&) = delete;
    bool Ok() const { return m_getProc && m_trackMenu; }
    // The topics shown (HH_DISPLAY_TOPIC) since the last call.
    static std::vector<std::wstring> TakeTopics() {
        std::lock_guard<std::mutex> lock(g_helpLock);
        std::vector<std::wstring> topics;
        for (const HelpCall& call : g_helpCalls)
            if (call.uCommand == HH_DISPLAY_TOPIC) topics.push_back(call.file);
        g_helpCalls.clear();
        return topics;
    }

private:
    HMODULE m_hLibrary;
    klvtest::ImportFunc m_getProc = nullptr;
    klvtest::ImportFunc m_trackMenu = nullptr;
};

// The topic of a help id in the help file, as context help shows it.
std::wstring HelpTopic(DWORD dwHelpId) {
    wchar_t id[8] = {};
    _snwprintf(id, 7, L"%04X", dwHelpId);
    return L"::HTML\\0X" + std::wstring(id) + L".htm>KlvHH_Context";
}

POINT CentreOf(HWND hWnd) {
    RECT rc{};
    GetWindowRect(hWnd, &rc);
    return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

class PreferenceExport : public ::testing::Test {
protected:
    explicit PreferenceExport(const DriverDefinitions& defs = {.trayProgram = R"(DRIVERDIR+"\KLVSMPL\klvtrayrec.EXE")"})
        : printer(L"KLV Api Preferences", defs) {}
    void SetUp() override {
        ASSERT_TRUE(printer.Ok());
        ASSERT_NE(nullptr, core.PrStartPreference);
    }
    void TearDown() override { RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, printer.Name().c_str()); }

    int Start(const std::wstring& resource = klvprinters::SampleResourceLibrary()) {
        return core.PrStartPreference(printer.Name().c_str(), printer.Driver().c_str(), printer.Port().c_str(),
                                      L"KSI-100", Profile().c_str(), resource.c_str());
    }
    // Opens the preferences with the dialog driven by `drive` (it gets the dialog window).
    int StartDriven(const std::function<void(DialogDriver&, HWND)>& drive,
                    const std::wstring& resource = klvprinters::SampleResourceLibrary()) {
        DialogDriver driver(30000);
        return driver.Run([&] { return Start(resource); },
                          [&](DialogDriver& d) {
                              HWND hDlg =
                                  d.WaitForDialog((L"Monitoring Preferences : " + printer.Name()).c_str(), 15000);
                              ASSERT_NE(nullptr, hDlg);
                              drive(d, hDlg);
                          });
    }
    int StartAndPress(int button) {
        return StartDriven([&](DialogDriver&, HWND hDlg) { DialogDriver::PressButton(hDlg, button); });
    }
    void SetDword(const wchar_t* name, DWORD value) const {
        RegSetKeyValueW(HKEY_CURRENT_USER, printer.MonitoringKey().c_str(), name, REG_DWORD, &value, sizeof value);
    }
    std::optional<DWORD> Dword(const wchar_t* name, const wchar_t* subkey = nullptr) const {
        return ReadDword(printer.MonitoringKey() + (subkey ? std::wstring(L"\\") + subkey : L""), name);
    }
    // The preferences opened by another process for the same printer: its result.
    int StartFromAnotherProcess() const {
        std::wstring cmd = L"\"" + klvtest::ExeDir() + L"\\api_preference_probe.exe\" \"" + KlvCore::Path() + L"\" \"" +
                           printer.Name() + L"\" \"" + printer.Driver() + L"\" \"" + printer.Port() + L"\" KSI-100 \"" +
                           Profile() + L"\" \"" + klvprinters::SampleResourceLibrary() + L"\"";
        return RunProbe(cmd);
    }

    SessionPrinter printer;
    KlvCore core;
};

// The notification list's entries as "text=state" in list order, read on the dialog's thread.
std::wstring ListEntries(DialogDriver& d, HWND hList) {
    std::wstring entries;
    d.OnUiThread([&] {
        const int n = ListView_GetItemCount(hList);
        for (int i = 0; i < n; ++i) {
            wchar_t text[MAX_PATH] = {}, state[MAX_PATH] = {};
            ListView_GetItemText(hList, i, 0, text, MAX_PATH);
            ListView_GetItemText(hList, i, 1, state, MAX_PATH);
            LVITEMW item{};
            item.mask = LVIF_IMAGE;
            item.iItem = i;
            ListView_GetItem(hList, &item);
            entries += std::wstring(text) + L"=" + state + L"/" + std::to_wstring(item.iImage) + L";";
        }
    });
    return entries;
}

TEST_F(PreferenceExport, StoredValuesAreKeptOnCancelAndNormalisedOnOk) {
    EXPECT_EQ(1, StartAndPress(IDCANCEL));  // makes the monitoring key with the model's defaults
    ASSERT_FALSE(printer.MonitoringKey().empty());
    RegDeleteKeyValueW(HKEY_CURRENT_USER, printer.MonitoringKey().c_str(), L"TrayIconSelected");
    EXPECT_EQ(1, StartAndPress(IDCANCEL));
    EXPECT_EQ(std::optional<DWORD>(0), Dword(L"TrayIconSelected"));  // the profile's default, written back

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
        SetDword(L"SoundNotifyEnable", c.sound);
        SetDword(L"TrayIconEnable", c.trayEnable);
        SetDword(L"TrayIconSelected", c.selected);
        EXPECT_EQ(1, StartDriven([&](DialogDriver&, HWND hDlg) {
                      EXPECT_EQ(c.soundTicked, Checked(hDlg, kSound));
                      EXPECT_EQ(c.trayTicked, Checked(hDlg, kTray));
                      DialogDriver::PressButton(hDlg, IDCANCEL);
                  }));
        EXPECT_EQ(std::optional<DWORD>(c.sound), Dword(L"SoundNotifyEnable"));
        EXPECT_EQ(std::optional<DWORD>(c.trayEnable), Dword(L"TrayIconEnable"));
        EXPECT_EQ(std::optional<DWORD>(c.selected), Dword(L"TrayIconSelected"));
        EXPECT_EQ(0, StartAndPress(IDOK));
        EXPECT_EQ(std::optional<DWORD>(c.soundTicked ? 1 : 0), Dword(L"SoundNotifyEnable"));
        EXPECT_EQ(std::optional<DWORD>(c.trayTicked ? 1 : 0), Dword(L"TrayIconEnable"));
        EXPECT_EQ(std::optional<DWORD>(c.selectedAfterOk), Dword(L"TrayIconSelected"));
    }
}

TEST_F(PreferenceExport, NotificationListTogglesByClickAndSpaceAndOkWritesNotify) {
    EXPECT_EQ(
        0, StartDriven([&](DialogDriver& d, HWND hDlg) {
            HWND hList = GetDlgItem(hDlg, kNotifyList);
            // The resource library's entries in its order; the profile turns all four on.
            EXPECT_EQ(L"Out of paper=On/1;Paper jam=On/1;Ink is low=On/1;Printer error=On/1;", ListEntries(d, hList));
            RECT label{}, below{};
            d.OnUiThread([&] {
                ListView_GetItemRect(hList, 0, &label, LVIR_LABEL);
                ListView_GetItemRect(hList, 3, &below, LVIR_BOUNDS);
            });
            auto clickAt = [&](int x, int y) {
                DialogDriver::Click(hList, x, y);
                d.Flush();
            };
            clickAt(label.left + 4, (label.top + label.bottom) / 2);
            clickAt(4, below.bottom + 12);  // beside the entries: nothing
            d.OnUiThread(
                [&] { ListView_SetItemState(hList, 2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED); });
            DialogDriver::KeyDown(hList, VK_SPACE);
            d.Flush();
            EXPECT_EQ(L"Out of paper=Off/0;Paper jam=On/1;Ink is low=Off/0;Printer error=On/1;", ListEntries(d, hList));
            klvtest::SaveScreenshot(L"preferences_notifications.png", hDlg);
            DialogDriver::PressButton(hDlg, IDOK);
        }));
    // Value names are the status numbers: 12 out of paper, 11 jam, 9 ink low, 501 error.
    EXPECT_EQ(std::optional<DWORD>(0), Dword(L"012", L"Notify"));
    EXPECT_EQ(std::optional<DWORD>(1), Dword(L"011", L"Notify"));
    EXPECT_EQ(std::optional<DWORD>(0), Dword(L"009", L"Notify"));
    EXPECT_EQ(std::optional<DWORD>(1), Dword(L"501", L"Notify"));
}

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
                      HGDIOBJ old = SelectObject(hdc, reinterpret_cast<HGDIOBJ>(SendMessageW(hList, WM_GETFONT, 0, 0)));
                      for (const wchar_t* text :
                           {L"Out of paper", L"Paper jam", L"Ink is low", L"Printer error", L"Pop up"}) {
                          SIZE size{};
                          GetTextExtentPoint32W(hdc, text, static_cast<int>(wcslen(text)), &size);
                          if (std::wstring(text) == L"Pop up")
                              stateTitle = size.cx;
                          else
                              widestEntry = std::max<int>(widestEntry, size.cx);
                      }
                      SelectObject(hdc, old);
                      ReleaseDC(hList, hdc);
                  });
                  EXPECT_EQ(client.right - client.left, first + second);
                  EXPECT_GE(first, widestEntry + (icon.right - icon.left));
                  EXPECT_GE(second, stateTitle);
                  DialogDriver::PressButton(hDlg, IDCANCEL);
              }));
}

TEST_F(PreferenceExport, DefaultsRestoreTheListAndSoundButNotTheTrayIcon) {
    ScopedProfileValue defaultItem(L"KSI-100", L"ITEM011", L"0");
    EXPECT_EQ(0, StartDriven([&](DialogDriver& d, HWND hDlg) {
                  HWND hList = GetDlgItem(hDlg, kNotifyList);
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
                  EXPECT_FALSE(Checked(hDlg, kTray));
                  // Paper jam keeps the state it was read with until the defaults say otherwise.
                  EXPECT_EQ(L"Out of paper=On/1;Paper jam=Off/0;Ink is low=On/1;Printer error=On/1;",
                            ListEntries(d, hList));
                  DialogDriver::PressButton(hDlg, IDOK);
              }));
    EXPECT_EQ(std::optional<DWORD>(0), Dword(L"011", L"Notify"));
    EXPECT_EQ(std::optional<DWORD>(1), Dword(L"SoundNotifyEnable"));
}

TEST_F(PreferenceExport, LanguageSectionWithoutSoundHidesTheSoundBox) {
    ScopedProfileValue sound(L"English", L"SOUND", L"0");
    EXPECT_EQ(1, StartAndPress(IDCANCEL));
    SetDword(L"SoundNotifyEnable", 1);
    EXPECT_EQ(0, StartDriven([&](DialogDriver&, HWND hDlg) {
                  EXPECT_FALSE(IsWindowVisible(GetDlgItem(hDlg, kSound)));
                  EXPECT_FALSE(IsWindowVisible(GetDlgItem(hDlg, kSoundIcon)));
                  EXPECT_FALSE(Checked(hDlg, kSound));
                  DialogDriver::PressButton(hDlg, IDOK);
              }));
    EXPECT_EQ(std::optional<DWORD>(0), Dword(L"SoundNotifyEnable"));
}

TEST_F(PreferenceExport, IconChooserSpreadsTheIconsFramesTheChosenOneAndLooksDisabledWhenOff) {
    EXPECT_EQ(1, StartAndPress(IDCANCEL));
    SetDword(L"TrayIconEnable", 1);
    SetDword(L"TrayIconSelected", 1);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT), window = GetSysColor(COLOR_WINDOW);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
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
                  EXPECT_FALSE(GetWindowLongW(hIcons, GWL_STYLE) & WS_HSCROLL);
                  EXPECT_FALSE(GetWindowLongW(hIcons, GWL_STYLE) & WS_VSCROLL);
                  int centres[3];
                  for (int i = 0; i < 3; ++i) {
                      centres[i] = (icons[i].left + icons[i].right) / 2;
                      EXPECT_EQ(icons[0].top, icons[i].top) << "one row";
                  }
                  EXPECT_NEAR(centres[1] - centres[0], centres[2] - centres[1], 1);
                  EXPECT_GT(centres[0], client.left + 16);
                  EXPECT_LT(centres[2], client.right - 16);
                  // The outer frame: 17 + 4 pixels from the centre of the icon, highlight for the chosen one.
                  for (int i = 0; i < 3; ++i) {
                      const int cy = (icons[i].top + icons[i].bottom) / 2;
                      const COLORREF expected = i == 1 ? highlight : window;
                      EXPECT_EQ(expected, cap.At(centres[i] - 21, cy)) << "icon " << i;
                  }
                  klvtest::SaveScreenshot(L"preferences_icons.png", hDlg);
                  // Ticking another icon moves the frame and the choice.
                  d.OnUiThread([&] { ListView_SetItemState(hIcons, 2, LVIS_SELECTED, LVIS_SELECTED); });
                  d.OnUiThread([&] { UpdateWindow(hIcons); });
                  cap = d.CaptureWindow(hIcons);
                  EXPECT_EQ(highlight, cap.At(centres[2] - 21, (icons[2].top + icons[2].bottom) / 2));
                  EXPECT_EQ(window, cap.At(centres[1] - 21, (icons[1].top + icons[1].bottom) / 2));
                  // Off: no icons on the mixed background.
                  d.OnUiThread([&] { SendDlgItemMessageW(hDlg, kTray, BM_CLICK, 0, 0); });
                  EXPECT_EQ(0, ListView_GetItemCount(hIcons));
                  cap = d.CaptureWindow(hIcons);
                  EXPECT_EQ(mixed, cap.At(centres[1], (icons[1].top + icons[1].bottom) / 2));
                  klvtest::SaveScreenshot(L"preferences_icons_off.png", hDlg);
                  DialogDriver::PressButton(hDlg, IDOK);
              }));
    EXPECT_EQ(std::optional<DWORD>(0), Dword(L"TrayIconEnable"));
    EXPECT_EQ(std::optional<DWORD>(2), Dword(L"TrayIconSelected"));
}

TEST_F(PreferenceExport, ASecondWindowForThePrinterEndsAtOnceAndLeavesTheFirstItsSlot) {
    int second = 0, third = 0;
    EXPECT_EQ(1, StartDriven([&](DialogDriver&, HWND hDlg) {
                  second = StartFromAnotherProcess();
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
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(printer.Name().c_str()), &hPrinter, &defaults));
        const DWORD one = 1;
        const DWORD set = SetPrinterDataW(hPrinter, const_cast<LPWSTR>(L"KLVSetting"), REG_DWORD,
                                          reinterpret_cast<LPBYTE>(const_cast<DWORD*>(&one)), sizeof one);
        ClosePrinter(hPrinter);
        ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), set);
    }
    EXPECT_EQ(1, Start());
    EXPECT_EQ(1, core.PrStartPreference(printer.Name().c_str(), printer.Driver().c_str(), L"", L"KSI-100",
                                        Profile().c_str(), klvprinters::SampleResourceLibrary().c_str()));
}

TEST_F(PreferenceExport, OkWritesTheLogonEntryAndStartsOrRemovesTheTrayProgram) {
    klvtest::ProgramRecords records;
    EXPECT_EQ(0, StartDriven([&](DialogDriver&, HWND hDlg) {
                  SendDlgItemMessageW(hDlg, kTray, BM_SETCHECK, BST_CHECKED, 0);
                  DialogDriver::PressButton(hDlg, IDOK);
              }));
    wchar_t run[1024] = {};
    DWORD cb = sizeof run;
    EXPECT_EQ(ERROR_SUCCESS,
              RegGetValueW(HKEY_CURRENT_USER, kRunKey, printer.Name().c_str(), RRF_RT_REG_SZ, nullptr, run, &cb));
    EXPECT_NE(std::wstring(run).find(L"klvtrayrec.EXE\" /FU \""), std::wstring::npos) << run;
    auto started = records.WaitFor(L"klvtrayrec.EXE", 1);
    ASSERT_EQ(1u, started.size());
    const std::string addFile(started[0].commandFile.begin(), started[0].commandFile.end());

    EXPECT_EQ(0, StartDriven([&](DialogDriver&, HWND hDlg) {
                  SendDlgItemMessageW(hDlg, kTray, BM_SETCHECK, BST_UNCHECKED, 0);
                  DialogDriver::PressButton(hDlg, IDOK);
              }));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegGetValueW(HKEY_CURRENT_USER, kRunKey, printer.Name().c_str(), RRF_RT_REG_SZ,
                                                 nullptr, nullptr, nullptr));
    auto both = records.WaitFor(L"klvtrayrec.EXE", 2);
    ASSERT_EQ(2u, both.size());
    int removes = 0;
    for (const auto& r : both) {
        const std::wstring file(reinterpret_cast<const wchar_t*>(r.commandFile.data()), r.commandFile.size() / 2);
        if (file.find(L"/R") != std::wstring::npos) ++removes;
    }
    EXPECT_EQ(1, removes);
}

// The promotion variant, chosen by the driver's SMRT_QUORIL or the profile's QuorilJpSiteNum.
struct VariantCase {
    const char* quoril;  // nullptr: the sample's (a file that does not exist); "": none; "core": klvcore.dll
    const wchar_t* siteNum;
    bool promotion;
};

class PreferenceVariant : public PreferenceExport, public ::testing::WithParamInterface<VariantCase> {
protected:
    static DriverDefinitions Definitions(const VariantCase& c) {
        DriverDefinitions defs{.trayProgram = R"(DRIVERDIR+"\KLVSMPL\klvtrayrec.EXE")"};
        if (c.quoril && std::string(c.quoril) == "core") {
            const std::wstring path = KlvCore::Path();
            defs.quoril = std::string(path.begin(), path.end());
        } else if (c.quoril) {
            defs.quoril = c.quoril;
        }
        return defs;
    }
    PreferenceVariant() : PreferenceExport(Definitions(GetParam())) {}
};

TEST_P(PreferenceVariant, ChoosesTheTemplate) {
    const VariantCase& c = GetParam();
    ScopedProfileValue site(L"KSI-100", L"QuorilJpSiteNum", c.siteNum);
    bool promotion = false;
    EXPECT_EQ(1, StartDriven([&](DialogDriver&, HWND hDlg) {
                  promotion = GetDlgItem(hDlg, kInkOrderPopup) != nullptr;
                  DialogDriver::PressButton(hDlg, IDCANCEL);
              }));
    EXPECT_EQ(c.promotion, promotion);
}

INSTANTIATE_TEST_SUITE_P(Cases, PreferenceVariant,
                         ::testing::Values(VariantCase{"core", nullptr, true}, VariantCase{nullptr, L"12", false},
                                           VariantCase{"", L"12", true}, VariantCase{"", nullptr, false}));

// The promotion variant with the driver's ink-order key (its EnablePopup 1) on the machine.
class PromotionPreferences : public PreferenceExport {
protected:
    PromotionPreferences()
        : PreferenceExport(
              {.trayProgram = R"(DRIVERDIR+"\KLVSMPL\klvtrayrec.EXE")", .quoril = Narrow(KlvCore::Path())}) {}
    static std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }
    void SetUp() override {
        PreferenceExport::SetUp();
        const DWORD one = 1;
        ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_LOCAL_MACHINE, InkOrderKey().c_str(), L"EnablePopup", REG_DWORD,
                                                 &one, sizeof one));
    }
    void TearDown() override {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, InkOrderKey().c_str());
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, InkOrderKey().c_str());
        PreferenceExport::TearDown();
    }
    std::wstring InkOrderKey() const { return L"Software\\Zorva\\" + printer.Driver() + L" IO_URL"; }
};

TEST_F(PromotionPreferences, BoxesFollowTheStoredValues) {
    EXPECT_EQ(1, StartAndPress(IDCANCEL));
    const struct {
        std::optional<DWORD> banner, showPromotion;
        bool tick;
        bool bannerEnabled;
        std::optional<DWORD> bannerAfter, showPromotionAfter;
    } cases[] = {
        {2, 5, true, false, 2, 5},             // not 0 or 1: disabled, nothing written
        {0, 5, true, true, 1, 0},              // ticked: a promotion dialog value other than 1 becomes 0
        {1, 5, false, true, 0, std::nullopt},  // unticked: it is deleted
        {0, 1, true, true, 1, 1},              // 1 stays
        {std::nullopt, std::nullopt, true, false, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, printer.MonitoringKey().c_str(), L"SQ_GetBanner");
        RegDeleteKeyValueW(HKEY_CURRENT_USER, printer.MonitoringKey().c_str(), L"SQ_ShowPromotionDlg");
        if (c.banner) SetDword(L"SQ_GetBanner", *c.banner);
        if (c.showPromotion) SetDword(L"SQ_ShowPromotionDlg", *c.showPromotion);
        EXPECT_EQ(0, StartDriven([&](DialogDriver&, HWND hDlg) {
                      EXPECT_EQ(c.bannerEnabled, IsWindowEnabled(GetDlgItem(hDlg, kBanner)) != FALSE);
                      EXPECT_EQ(L"Show the promotion banner", DialogDriver::ItemText(hDlg, kBanner));
                      SendDlgItemMessageW(hDlg, kBanner, BM_SETCHECK, c.tick ? BST_CHECKED : BST_UNCHECKED, 0);
                      DialogDriver::PressButton(hDlg, IDOK);
                  }));
        EXPECT_EQ(c.bannerAfter, Dword(L"SQ_GetBanner"));
        EXPECT_EQ(c.showPromotionAfter, Dword(L"SQ_ShowPromotionDlg"));
    }
}

TEST_F(PromotionPreferences, InkOrderReminderAndInkCheckAreReadAndWritten) {
    EXPECT_EQ(1, StartAndPress(IDCANCEL));
    RegDeleteKeyValueW(HKEY_CURRENT_USER, printer.MonitoringKey().c_str(), L"IoEnablePopup");
    EXPECT_EQ(0, StartDriven([&](DialogDriver&, HWND hDlg) {
                  // The ink-order key's EnablePopup (1) is the default.
                  EXPECT_TRUE(IsWindowVisible(GetDlgItem(hDlg, kInkOrderPopup)));
                  EXPECT_TRUE(Checked(hDlg, kInkOrderPopup));
                  EXPECT_EQ(L"Check the ink when printing", DialogDriver::ItemText(hDlg, kEnvCheck));
                  klvtest::SaveScreenshot(L"preferences_promotion.png", hDlg);
                  SendDlgItemMessageW(hDlg, kInkOrderPopup, BM_SETCHECK, BST_UNCHECKED, 0);
                  SendDlgItemMessageW(hDlg, kEnvCheck, BM_SETCHECK, BST_UNCHECKED, 0);
                  DialogDriver::PressButton(hDlg, IDOK);
              }));
    EXPECT_EQ(std::optional<DWORD>(0), Dword(L"IoEnablePopup"));
}

TEST_F(PromotionPreferences, InkCheckBoxShowsAndWritesEnvCheck) {
    EXPECT_EQ(1, StartAndPress(IDCANCEL));
    for (const DWORD stored : {0u, 1u}) {
        SCOPED_TRACE(stored);
        const std::wstring icjp = printer.MonitoringKey() + L"\\IC_JP";
        ASSERT_EQ(ERROR_SUCCESS,
                  RegSetKeyValueW(HKEY_CURRENT_USER, icjp.c_str(), L"EnvCheck", REG_DWORD, &stored, sizeof stored));
        EXPECT_EQ(0, StartDriven([&](DialogDriver&, HWND hDlg) {
                      EXPECT_EQ(stored == 1, Checked(hDlg, kEnvCheck));
                      SendDlgItemMessageW(hDlg, kEnvCheck, BM_SETCHECK, stored ? BST_UNCHECKED : BST_CHECKED, 0);
                      DialogDriver::PressButton(hDlg, IDOK);
                  }));
        EXPECT_EQ(std::optional<DWORD>(stored ? 0 : 1), Dword(L"EnvCheck", L"IC_JP"));
    }
}

// A promotion template without the ink-check box: EnvCheck is left as it was.
TEST_F(PromotionPreferences, WithoutTheInkCheckBoxEnvCheckIsNotWritten) {
    EXPECT_EQ(1, StartAndPress(IDCANCEL));
    const std::wstring icjp = printer.MonitoringKey() + L"\\IC_JP";
    const DWORD zero = 0;
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetKeyValueW(HKEY_CURRENT_USER, icjp.c_str(), L"EnvCheck", REG_DWORD, &zero, sizeof zero));
    const std::wstring resource = klvtest::TestbedDir() + L"\\api\\klvres_en_noenvcheck.dll";
    EXPECT_EQ(0, StartDriven(
                     [&](DialogDriver&, HWND hDlg) {
                         EXPECT_NE(nullptr, GetDlgItem(hDlg, kBanner)) << "not the promotion template";
                         EXPECT_EQ(nullptr, GetDlgItem(hDlg, kEnvCheck));
                         DialogDriver::PressButton(hDlg, IDOK);
                     },
                     resource));
    EXPECT_EQ(std::optional<DWORD>(0), Dword(L"EnvCheck", L"IC_JP"));
}

// "What's This?" on a control shows its topic; on the dialog, the group box or the banner box
// under the click chooses it; the help key on a control shows the control's topic.
TEST_F(PromotionPreferences, ContextHelpChoosesTheTopicOfTheControlOrThePlace) {
    ScopedHelpRecorder help(core.Module());
    ASSERT_TRUE(help.Ok());
    EXPECT_EQ(1, StartDriven([&](DialogDriver& d, HWND hDlg) {
                  const auto contextMenu = [&](HWND hClicked, POINT pt) {
                      PostMessageW(hDlg, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hClicked), MAKELPARAM(pt.x, pt.y));
                      d.Flush();
                      return ScopedHelpRecorder::TakeTopics();
                  };
                  const auto endsWith = [](const std::vector<std::wstring>& topics, const std::wstring& end) {
                      return topics.size() == 1 && topics[0].size() > end.size() &&
                             topics[0].compare(topics[0].size() - end.size(), end.size(), end) == 0;
                  };
                  ScopedHelpRecorder::TakeTopics();
                  HWND hBanner = GetDlgItem(hDlg, kBanner);
                  EXPECT_TRUE(endsWith(contextMenu(hBanner, CentreOf(hBanner)), HelpTopic(0x3025)));
                  HWND hReminder = GetDlgItem(hDlg, kInkOrderPopup);
                  EXPECT_TRUE(endsWith(contextMenu(hReminder, CentreOf(hReminder)), HelpTopic(0x3020)));
                  // On the dialog itself: the place decides.
                  EXPECT_TRUE(endsWith(contextMenu(hDlg, CentreOf(hBanner)), HelpTopic(0x3025)));
                  EXPECT_TRUE(endsWith(contextMenu(hDlg, CentreOf(GetDlgItem(hDlg, kIconList))), HelpTopic(0x3010)));
                  EXPECT_TRUE(contextMenu(hDlg, {0, 0}).empty());
                  // The help key on the ink-check box.
                  HWND hEnvCheck = GetDlgItem(hDlg, kEnvCheck);
                  HELPINFO info{sizeof info, HELPINFO_WINDOW, kEnvCheck, hEnvCheck, 0, CentreOf(hEnvCheck)};
                  d.OnUiThread([&] { SendMessageW(hDlg, WM_HELP, 0, reinterpret_cast<LPARAM>(&info)); });
                  EXPECT_TRUE(endsWith(ScopedHelpRecorder::TakeTopics(), HelpTopic(0x3020)));
                  DialogDriver::PressButton(hDlg, IDCANCEL);
              }));
}

TEST_F(PreferenceExport, WithoutTheInkOrderKeyThePromotionBoxesAreHiddenAndUntouched) {
    const std::wstring core = KlvCore::Path();
    SessionPrinter promotion(L"KLV Api Promotion", {.trayProgram = R"(DRIVERDIR+"\KLVSMPL\klvtrayrec.EXE")",
                                                    .quoril = std::string(core.begin(), core.end())});
    ASSERT_TRUE(promotion.Ok());
    DialogDriver driver(30000);
    EXPECT_EQ(0, driver.Run(
                     [&] {
                         return this->core.PrStartPreference(promotion.Name().c_str(), promotion.Driver().c_str(),
                                                             promotion.Port().c_str(), L"KSI-100", Profile().c_str(),
                                                             klvprinters::SampleResourceLibrary().c_str());
                     },
                     [&](DialogDriver& d) {
                         HWND hDlg = d.WaitForDialog((L"Monitoring Preferences : " + promotion.Name()).c_str(), 15000);
                         ASSERT_NE(nullptr, hDlg);
                         EXPECT_FALSE(IsWindowVisible(GetDlgItem(hDlg, kInkOrderPopup)));
                         EXPECT_FALSE(IsWindowVisible(GetDlgItem(hDlg, kBanner)));
                         DialogDriver::PressButton(hDlg, IDOK);
                     }));
    EXPECT_EQ(std::nullopt, ReadDword(promotion.MonitoringKey(), L"IoEnablePopup"));
    EXPECT_EQ(std::nullopt, ReadDword(promotion.MonitoringKey(), L"SQ_GetBanner"));
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, promotion.Name().c_str());
}

TEST_F(PreferenceExport, PlainVariantScreenshot) {
    EXPECT_EQ(1, StartDriven([&](DialogDriver&, HWND hDlg) {
                  EXPECT_EQ(nullptr, GetDlgItem(hDlg, kInkOrderPopup));
                  // Wine reports a version after Windows 2000 and the profile has no ShowSharedChk.
                  EXPECT_FALSE(IsWindowVisible(GetDlgItem(hDlg, kShared)));
                  klvtest::SaveScreenshot(L"preferences.png", hDlg);
                  DialogDriver::PressButton(hDlg, IDCANCEL);
              }));
}

// The shared box through the export: a generation-4 driver with the agent-control library,
// the box shown by the profile's ShowSharedChk.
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
    EXPECT_TRUE(DialogDriver::WaitUntil([&] { return service.State() == 2; }, 15000)) << service.State();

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
    EXPECT_TRUE(DialogDriver::WaitUntil([&] { return service.State() == -1; }, 15000)) << service.State();
}

TEST_F(SharedBoxPreferences, WithoutSharingOfTheLibraryTheBoxIsDisabled) {
    EXPECT_EQ(0, Confirm([](HWND hBox) { EXPECT_FALSE(IsWindowEnabled(hBox)); }, std::nullopt));
    EXPECT_TRUE(records.Read(klvagent::kServiceProgram).empty());
}

}  // namespace
}  // namespace apitest
