// The ink-order reminder's disable state when the status window ends: a window that the
// condition table closes offers a reminder the user turned off again, also when only the
// watchdog's call asks for the close and the window stays; a window that the user or the system
// ends leaves the state as it is.
#include <functional>

#include "CRegistryKey.h"
#include "Screenshot.h"
#include "StatusWindowDefs.h"
#include "StatusWindowFixture.h"

namespace swtest {
namespace {

using klvtest::DialogDriver;

DWORD InkOrderDisable(const std::wstring& monitoringKey) {
    CRegistryKey key(HKEY_CURRENT_USER, monitoringKey.c_str(), FALSE, KEY_READ);
    return key.QueryDWORD(L"InkOrderDisable", 0xDEAD);
}

struct CloseCase {
    const char* name;
    int iType;
    const char* fields;             // the printer's status while the window is open
    const wchar_t* message;         // the window's main message for it
    std::function<void(HWND)> end;  // ends the window, with the reminder turned off
    int iQuitCode;
    DWORD dwDisableAfter;  // InkOrderDisable after the end
};

TEST_F(StatusWindowTest, InkReminderIsOfferedAgainOnlyWhenTheConditionTableClosesTheWindow) {
    const CloseCase cases[] = {
        {"the error of a popup is gone: the popup closes itself", KLV_DLGTYPE_POPUP, kPaperOut, L"Paper out",
         [&](HWND hDlg) {
             Answer(kReady);
             ASSERT_TRUE(PumpUntil([&] { return !IsWindow(hDlg); }, 9000));
         },
         2, 0},
        {"a watchdog call finds nothing to show: the popup stays", KLV_DLGTYPE_POPUP, kPaperOut, L"Paper out",
         [&](HWND hDlg) {
             // The call the watchdog posts after a silent period; without the status service the
             // window shows "searching", a normal status, for which the table closes a popup.
             SendMessageW(hDlg, WM_USERUPDATESTATUS, 1, 0);
             EXPECT_TRUE(IsWindowVisible(hDlg));
             EXPECT_EQ(0u, InkOrderDisable(MonitoringKey())) << "cleared by the close verdict";
             PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
         },
         2, 0},
        {"the user closes the window", KLV_DLGTYPE_DETAIL, kReady, L"Ready",
         [](HWND hDlg) { DialogDriver::PressButton(hDlg, IDOK); }, 1, 1},
        {"the system suspends", KLV_DLGTYPE_DETAIL, kReady, L"Ready",
         [](HWND hDlg) { PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0); }, 2, 1},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        Answer(c.fields);
        const int iResult = RunWindow(c.iType, [&](DialogDriver&, HWND hDlg, CDetail&) {
            ASSERT_TRUE(WaitForText(hDlg, IDC_MAIN_MESSAGE, c.message));
            // The user turned the reminder off while the window was open.
            CRegistryKey key(HKEY_CURRENT_USER, MonitoringKey().c_str(), FALSE, KEY_ALL_ACCESS);
            ASSERT_TRUE(key.SetDWORD(L"InkOrderDisable", 1));
            c.end(hDlg);
        });
        EXPECT_EQ(c.iQuitCode, iResult);
        EXPECT_EQ(c.dwDisableAfter, InkOrderDisable(MonitoringKey()));
    }
}

}  // namespace
}  // namespace swtest
