// The promotion variant of the preferences: how the template is chosen, the banner, ink-order
// reminder and ink-check boxes, and its context help.
#include <windows.h>

#include <htmlhelp.h>
#include <sddl.h>

#include <mutex>
#include <string>
#include <vector>

#include "CRegistryKey.h"
#include "DialogDriver.h"
#include "ImportHook.h"
#include "PreferenceFixture.h"
#include "Screenshot.h"

namespace apitest {
namespace {

using klvtest::DialogDriver;

// The library's HTML Help calls, recorded instead of made, and its "What's This?" menu, which
// answers with its item at once: both replaced through the library's import table for a scope.
struct HelpCall {
    UINT uCommand;
    std::wstring file;
};
// RecordHtmlHelp runs on the thread the library calls help from, while TakeTopics is called from
// the thread that drives the dialog, so both reach g_helpCalls only under this lock.
std::mutex g_helpLock;
std::vector<HelpCall> g_helpCalls;

// Returns null, so the library gets no help window from the call. A null file is stored as an
// empty string, because a std::wstring must not be built from a null pointer.
HWND WINAPI RecordHtmlHelp(HWND, LPCWSTR lpszFile, UINT uCommand, DWORD_PTR) {
    std::lock_guard<std::mutex> lock(g_helpLock);
    g_helpCalls.push_back({uCommand, lpszFile ? lpszFile : L""});
    return nullptr;
}

// Stands in for GetProcAddress in the library. The ordinal test comes first because an ordinal is
// passed as a small number in the pointer, and building a string from it would read invalid
// memory. All other names go on to the real function through this program's own import.
FARPROC WINAPI ProcOrHelpRecorder(HMODULE hModule, LPCSTR lpszName) {
    // The step through void (*)() keeps compilers from warning about a cast between unrelated
    // function types.
    if (!IS_INTRESOURCE(lpszName) && std::string(lpszName) == "HtmlHelpW")
        return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&RecordHtmlHelp));
    return GetProcAddress(hModule, lpszName);
}

// Returns the id of the first item, as TrackPopupMenu itself does under TPM_RETURNCMD when the
// user picks it. No menu is shown, so no menu loop waits for input; the flags are ignored.
BOOL WINAPI ChooseTheItem(HMENU hMenu, UINT, int, int, int, HWND, const RECT*) {
    return static_cast<BOOL>(GetMenuItemID(hMenu, 0));
}

class ScopedHelpRecorder {
public:
    // Has to exist before the library looks up HtmlHelpW: an address fetched earlier would bypass
    // the recorder. Tests check Ok() first, since without both hooks real help windows or a
    // waiting menu could appear.
    explicit ScopedHelpRecorder(HMODULE hLibrary)
        : m_getProc(hLibrary, "kernel32.dll", "GetProcAddress", &ProcOrHelpRecorder, &ForgetCalls),
          m_trackMenu(hLibrary, "user32.dll", "TrackPopupMenu", &ChooseTheItem) {}
    bool Ok() const { return m_getProc.Ok() && m_trackMenu.Ok(); }
    // The topics shown (HH_DISPLAY_TOPIC) since the last call.
    static std::vector<std::wstring> TakeTopics() {
        // Copying and clearing happen under one lock, so a call is neither lost between the two
        // steps nor reported twice. Calls with other commands are dropped as well.
        std::lock_guard<std::mutex> lock(g_helpLock);
        std::vector<std::wstring> topics;
        for (const HelpCall& call : g_helpCalls)
            if (call.uCommand == HH_DISPLAY_TOPIC) topics.push_back(call.file);
        g_helpCalls.clear();
        return topics;
    }

private:
    // The calls recorded before, forgotten before the hooks are in place.
    static void ForgetCalls() {
        std::lock_guard<std::mutex> lock(g_helpLock);
        g_helpCalls.clear();
    }

    klvtest::ImportHook<struct HelpProcTag, decltype(::GetProcAddress)> m_getProc;
    klvtest::ImportHook<struct HelpMenuTag, decltype(::TrackPopupMenu)> m_trackMenu;
};

// The topic of a help id in the help file, as context help shows it.
std::wstring HelpTopic(DWORD dwHelpId) {
    // _snwprintf writes no terminator when the text fills the count, so the count is 7 and the
    // eighth, zeroed element ends the string. For 0x3025 the result is
    // ::HTML\0X3025.htm>KlvHH_Context, the part that follows the help file's path.
    wchar_t id[8] = {};
    _snwprintf(id, 7, L"%04X", dwHelpId);
    return L"::HTML\\0X" + std::wstring(id) + L".htm>KlvHH_Context";
}

// In screen coordinates, as WM_CONTEXTMENU and HELPINFO expect. A control spanning 100 to 300
// across gives x = 200; for a null window the rectangle stays zero and the result is (0, 0).
POINT CentreOf(HWND hWnd) {
    RECT rc{};
    GetWindowRect(hWnd, &rc);
    return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

struct VariantCase {
    const char* quoril;  // nullptr: the sample's (a file that does not exist); "": none; "core": klvcore.dll
    // Null removes the key for the length of the test, since WritePrivateProfileStringW deletes a
    // key whose value is null.
    const wchar_t* siteNum;
    // The expected outcome, recognised by whether the dialog contains kInkOrderPopup.
    bool promotion;
};

class PreferenceVariant : public PreferenceExport, public ::testing::WithParamInterface<VariantCase> {
protected:
    // Static, because it runs while the arguments of the base constructor are evaluated, before
    // any part of this object exists. A null quoril leaves the field at its default.
    static DriverDefinitions Definitions(const VariantCase& c) {
        DriverDefinitions defs{.trayProgram = R"(DRIVERDIR+"\KLVSMPL\klvtrayrec.EXE")"};
        if (c.quoril && std::string(c.quoril) == "core") {
            const std::wstring path = KlvCore::Path();
            // Each wide character is cut to one char, so this relies on a path of plain ASCII
            // characters.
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
    // Written once the fixture's printer exists, because installing the sample driver copies the
    // profile afresh and would undo an earlier change.
    ScopedProfileValue site(L"KSI-100", L"QuorilJpSiteNum", c.siteNum);
    bool promotion = false;
    // The result 1 stands for a cancelled dialog; a confirmed one gives 0.
    EXPECT_EQ(1, StartDriven([&](DialogDriver&, HWND hDlg) {
                  promotion = GetDlgItem(hDlg, kInkOrderPopup) != nullptr;
                  DialogDriver::PressButton(hDlg, IDCANCEL);
              }));
    EXPECT_EQ(c.promotion, promotion);
}

// The first case gets the promotion template from an existing file, without a site number. The
// second and third share site number 12 and differ only in quoril: naming a file that does not
// exist keeps the plain template in spite of the number.
INSTANTIATE_TEST_SUITE_P(Cases, PreferenceVariant,
                         ::testing::Values(VariantCase{"core", nullptr, true}, VariantCase{nullptr, L"12", false},
                                           VariantCase{"", L"12", true}, VariantCase{"", nullptr, false}));

// The promotion variant with the driver's ink-order key (its EnablePopup 1) on the machine.
class PromotionPreferences : public PreferenceExport {
protected:
    PromotionPreferences()
        : PreferenceExport(
              {.trayProgram = R"(DRIVERDIR+"\KLVSMPL\klvtrayrec.EXE")", .quoril = Narrow(KlvCore::Path())}) {}
    // Static for use in the constructor's base initialiser; it keeps only characters that fit in
    // one char, enough for an ASCII path.
    static std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }
    void SetUp() override {
        // A fatal failure in the base SetUp returns only from that function, so the key below is
        // still written. gtest then skips the test body but still runs TearDown, which removes the
        // key.
        PreferenceExport::SetUp();
        const DWORD one = 1;
        // Creates the key if it is missing. It lies under HKEY_LOCAL_MACHINE, so the test process
        // needs the right to write there.
        ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_LOCAL_MACHINE, InkOrderKey().c_str(), L"EnablePopup", REG_DWORD,
                                                 &one, sizeof one));
    }
    void TearDown() override {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, InkOrderKey().c_str());
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, InkOrderKey().c_str());
        PreferenceExport::TearDown();
    }
    // Built from the driver's name, not the printer's, so printers that share a driver share this
    // key.
    std::wstring InkOrderKey() const { return L"Software\\Zorva\\" + printer.Driver() + L" IO_URL"; }
};

TEST_F(PromotionPreferences, BoxesFollowTheStoredValues) {
    // Opened and cancelled once before the cases, so that whatever a first opening stores for a
    // new printer cannot disturb the values set below.
    EXPECT_EQ(1, StartAndPress(IDCANCEL));
    // Each row holds the stored values, the tick to set, the expected enabled state and the values
    // expected after OK; nullopt means the value is absent. In the second row banner 0 with a tick
    // becomes 1, and promotion dialog 5 becomes 0.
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
        // Both values are removed in each round, because the round before may have written them
        // and a row with nullopt needs them absent.
        RegDeleteKeyValueW(HKEY_CURRENT_USER, printer.MonitoringKey().c_str(), L"SQ_GetBanner");
        RegDeleteKeyValueW(HKEY_CURRENT_USER, printer.MonitoringKey().c_str(), L"SQ_ShowPromotionDlg");
        if (c.banner) SetDword(L"SQ_GetBanner", *c.banner);
        if (c.showPromotion) SetDword(L"SQ_ShowPromotionDlg", *c.showPromotion);
        EXPECT_EQ(0, StartDriven([&](DialogDriver&, HWND hDlg) {
                      EXPECT_EQ(c.bannerEnabled, IsWindowEnabled(GetDlgItem(hDlg, kBanner)) != FALSE);
                      EXPECT_EQ(L"Show the promotion banner", DialogDriver::ItemText(hDlg, kBanner));
                      // BM_SETCHECK works on a disabled box too and sends no click notification.
                      // The rows with a disabled box therefore show that its tick is ignored on
                      // OK, not merely that it could not be set.
                      SendDlgItemMessageW(hDlg, kBanner, BM_SETCHECK, c.tick ? BST_CHECKED : BST_UNCHECKED, 0);
                      DialogDriver::PressButton(hDlg, IDOK);
                  }));
        EXPECT_EQ(c.bannerAfter, Dword(L"SQ_GetBanner"));
        EXPECT_EQ(c.showPromotionAfter, Dword(L"SQ_ShowPromotionDlg"));
    }
}

TEST_F(PromotionPreferences, InkOrderReminderAndInkCheckAreReadAndWritten) {
    EXPECT_EQ(1, StartAndPress(IDCANCEL));
    // Without a value of the user's own, the box has to take its state from the ink-order key.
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
    // The value was deleted before the opening, so a 0 here can only come from confirming the
    // unticked box.
    EXPECT_EQ(std::optional<DWORD>(0), Dword(L"IoEnablePopup"));
}

TEST_F(PromotionPreferences, InkCheckBoxShowsAndWritesEnvCheck) {
    EXPECT_EQ(1, StartAndPress(IDCANCEL));
    // Each round stores one state and confirms the opposite: 0 shows unticked and is written back
    // as 1, 1 shows ticked and becomes 0. A box that was not saved would leave the old value and
    // fail.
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

// A new printer whose driver gives no ink-monitor defaults has no IC_JP key: the box shows
// ticked, and an unticked box is kept in a key made as new ones are.
TEST_F(PromotionPreferences, InkCheckChoiceOfAPrinterWithoutAnInkMonitorKeyIsKept) {
    const std::wstring machineDefaults = L"Software\\Zorva\\" + printer.Driver() + L" IC_JP";
    // A precondition: with machine defaults for the ink monitor present, this would no longer be
    // the case under test.
    ASSERT_FALSE(CRegistryKey(HKEY_LOCAL_MACHINE, machineDefaults.c_str(), FALSE, KEY_READ).IsOpen());
    // There is no cancelled opening beforehand, unlike in the test above, because the printer has
    // to be new here.
    EXPECT_EQ(0, StartDriven([&](DialogDriver&, HWND hDlg) {
                  EXPECT_TRUE(Checked(hDlg, kEnvCheck));
                  SendDlgItemMessageW(hDlg, kEnvCheck, BM_SETCHECK, BST_UNCHECKED, 0);
                  DialogDriver::PressButton(hDlg, IDOK);
              }));
    EXPECT_EQ(std::optional<DWORD>(0), Dword(L"EnvCheck", L"IC_JP"));
    // Besides EnvCheck, the created key also holds these two values, both 0.
    EXPECT_EQ(std::optional<DWORD>(0), Dword(L"Initialize", L"IC_JP"));
    EXPECT_EQ(std::optional<DWORD>(0), Dword(L"Disable", L"IC_JP"));
    // The second opening proves that the stored 0 is read back, since a missing key would show the
    // box ticked.
    EXPECT_EQ(1, StartDriven([&](DialogDriver&, HWND hDlg) {
                  EXPECT_FALSE(Checked(hDlg, kEnvCheck));
                  DialogDriver::PressButton(hDlg, IDCANCEL);
              }));
}

// An IC_JP key that this user may read but not write: OK cannot store the choice, and the
// preferences end as a failure without the logon entry of a confirmed dialog.
TEST_F(PromotionPreferences, InkCheckChoiceThatCannotBeStoredGivesTheFailureResult) {
    EXPECT_EQ(1, StartAndPress(IDCANCEL));
    const std::wstring icjp = printer.MonitoringKey() + L"\\IC_JP";
    // Clears what the first opening may have left, so the key is made anew with known contents.
    // Failures are ignored because the key may not exist.
    RegDeleteTreeW(HKEY_CURRENT_USER, icjp.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, icjp.c_str());
    {
        // Everyone may read and delete the key, nobody may change it (Wine takes the descriptor
        // given when the key is set, not when it is created).
        CRegistryKey key(HKEY_CURRENT_USER, icjp.c_str(), TRUE, KEY_ALL_ACCESS);
        // Has to precede the descriptor, which grants nobody the right to set values.
        ASSERT_TRUE(key.SetDWORD(L"EnvCheck", 1));
        PSECURITY_DESCRIPTOR pReadOnly = nullptr;
        // The P protects the list from inheriting entries of the parent key, which could grant
        // writing again. KR is key read, SD is delete and WD is everyone.
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;KRSD;;;WD)", SDDL_REVISION_1,
                                                                         &pReadOnly, nullptr));
        // The conversion allocates the descriptor, so it is owned until the end of the block,
        // after RegSetKeySecurity has used it.
        const CLocalMemory<PSECURITY_DESCRIPTOR> descriptor(pReadOnly);
        ASSERT_EQ(ERROR_SUCCESS, RegSetKeySecurity(key.GetHandle(), DACL_SECURITY_INFORMATION, pReadOnly));
    }
    // Rights are checked when a key is opened, so only a fresh open for writing shows whether the
    // descriptor took effect.
    ASSERT_FALSE(CRegistryKey(HKEY_CURRENT_USER, icjp.c_str(), FALSE, KEY_SET_VALUE).IsOpen())
        << "the key is not read-only";
    // Set so that a tray icon turned off cannot be the reason for the missing logon entry below.
    SetDword(L"TrayIconEnable", 1);
    // 253 is the failure result, distinct from 0 for OK and 1 for Cancel.
    EXPECT_EQ(253, StartDriven([&](DialogDriver&, HWND hDlg) {
                  EXPECT_TRUE(Checked(hDlg, kEnvCheck));
                  SendDlgItemMessageW(hDlg, kEnvCheck, BM_SETCHECK, BST_UNCHECKED, 0);
                  DialogDriver::PressButton(hDlg, IDOK);
              }));
    EXPECT_EQ(std::optional<DWORD>(1), Dword(L"EnvCheck", L"IC_JP"));
    EXPECT_FALSE(CRegistryKey(HKEY_CURRENT_USER, kRunKey, FALSE, KEY_READ).HasValue(printer.Name().c_str()));
    // Needs only the delete right that the descriptor leaves, and would fail if the key had gained
    // subkeys.
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyW(HKEY_CURRENT_USER, icjp.c_str()));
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
                         // The banner box proves that the promotion template was loaded, so the
                         // missing ink-check box is not simply a sign of the plain template.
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
    // Declared outside StartDriven so that the hooks are in place before the dialog opens and stay
    // until it has closed.
    ScopedHelpRecorder help(core.Module());
    ASSERT_TRUE(help.Ok());
    EXPECT_EQ(1, StartDriven([&](DialogDriver& d, HWND hDlg) {
                  // Posting returns before the dialog has handled the message, so the queue is
                  // flushed before the topics are taken; otherwise a topic could turn up in the
                  // next check.
                  const auto contextMenu = [&](HWND hClicked, POINT pt) {
                      PostMessageW(hDlg, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hClicked), MAKELPARAM(pt.x, pt.y));
                      d.Flush();
                      return ScopedHelpRecorder::TakeTopics();
                  };
                  // Exactly one topic must have been shown. Only its end is compared, as the help
                  // file's path comes first; the size test also keeps the subtraction from
                  // wrapping below zero.
                  const auto endsWith = [](const std::vector<std::wstring>& topics, const std::wstring& end) {
                      return topics.size() == 1 && topics[0].size() > end.size() &&
                             topics[0].compare(topics[0].size() - end.size(), end.size(), end) == 0;
                  };
                  // Discards anything recorded while the dialog was opening, so the first check
                  // sees only its own call.
                  ScopedHelpRecorder::TakeTopics();
                  HWND hBanner = GetDlgItem(hDlg, kBanner);
                  EXPECT_TRUE(endsWith(contextMenu(hBanner, CentreOf(hBanner)), HelpTopic(0x3025)));
                  HWND hReminder = GetDlgItem(hDlg, kInkOrderPopup);
                  EXPECT_TRUE(endsWith(contextMenu(hReminder, CentreOf(hReminder)), HelpTopic(0x3020)));
                  // On the dialog itself: the place decides.
                  EXPECT_TRUE(endsWith(contextMenu(hDlg, CentreOf(hBanner)), HelpTopic(0x3025)));
                  EXPECT_TRUE(endsWith(contextMenu(hDlg, CentreOf(GetDlgItem(hDlg, kIconList))), HelpTopic(0x3010)));
                  // The corner of the screen lies in neither a group box nor the banner box, so no
                  // topic may be shown.
                  EXPECT_TRUE(contextMenu(hDlg, {0, 0}).empty());
                  // The help key on the ink-check box.
                  HWND hEnvCheck = GetDlgItem(hDlg, kEnvCheck);
                  // The context id is 0, so the topic has to be found from the control. It is the
                  // same topic as that of the reminder box, 0x3020.
                  HELPINFO info{sizeof info, HELPINFO_WINDOW, kEnvCheck, hEnvCheck, 0, CentreOf(hEnvCheck)};
                  // Sent, not posted: the handler has finished when SendMessageW returns, so it
                  // reads info while that is still alive.
                  d.OnUiThread([&] { SendMessageW(hDlg, WM_HELP, 0, reinterpret_cast<LPARAM>(&info)); });
                  EXPECT_TRUE(endsWith(ScopedHelpRecorder::TakeTopics(), HelpTopic(0x3020)));
                  DialogDriver::PressButton(hDlg, IDCANCEL);
              }));
}

TEST_F(PreferenceExport, WithoutTheInkOrderKeyThePromotionBoxesAreHiddenAndUntouched) {
    const std::wstring core = KlvCore::Path();
    // A second printer, because the fixture's own is not set up for the promotion template. No
    // ink-order key is written for its driver.
    SessionPrinter promotion(L"KLV Api Promotion", {.trayProgram = R"(DRIVERDIR+"\KLVSMPL\klvtrayrec.EXE")",
                                                    .quoril = std::string(core.begin(), core.end())});
    ASSERT_TRUE(promotion.Ok());
    DialogDriver driver(30000);
    EXPECT_EQ(0, driver.Run(
                     [&] {
                         // this-> is needed because the local string core hides the fixture's
                         // member of that name.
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
    // The dialog was confirmed with OK, yet the hidden boxes must not leave values behind.
    EXPECT_EQ(std::nullopt, ReadDword(promotion.MonitoringKey(), L"IoEnablePopup"));
    EXPECT_EQ(std::nullopt, ReadDword(promotion.MonitoringKey(), L"SQ_GetBanner"));
    // The fixture's TearDown removes only the entry of its own printer, so the one for this second
    // printer is deleted here.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, promotion.Name().c_str());
}

}  // namespace
}  // namespace apitest
