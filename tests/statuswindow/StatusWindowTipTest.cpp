// The status window's tips pane commands: the tip button turns the tips off and on, stores the
// choice and resizes the window; the tip help opens the driver's help, whose HTML Help library
// stays loaded after the window has ended (a help window may still be open).
#include <optional>
#include <utility>

#include "Screenshot.h"
#include "StatusWindowDefs.h"
#include "StatusWindowFixture.h"

namespace swtest {
namespace {

using klvtest::DialogDriver;

std::optional<DWORD> DwordValue(const std::wstring& key, LPCWSTR lpszName) {
    DWORD dwValue = 0, cb = sizeof dwValue;
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), lpszName, RRF_RT_REG_DWORD, nullptr, &dwValue, &cb) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return dwValue;
}

TEST_F(StatusWindowTest, TipButtonTurnsTheTipsOffAndOnAndStoresTheChoice) {
    RunWindow(
        KLV_DLGTYPE_DETAIL,
        [&](DialogDriver& d, HWND hDlg, CDetail& detail) {
            ASSERT_TRUE(WaitForText(hDlg, IDC_MAIN_MESSAGE, L"Ready"));
            // The tips pane and its button show in the progress layout.
            d.OnUiThread([&] { detail.GetView().ChangeDialogType(KLV_DLGTYPE_PROGRESS); });
            ASSERT_TRUE(IsWindowVisible(GetDlgItem(hDlg, IDC_TIP_BTN)));
            auto state = [&] {
                std::pair<BOOL, int> s;
                d.OnUiThread([&] { s = {detail.GetView().m_Tips.IsTipsOn(), detail.GetView().GetHeight()}; });
                return s;
            };
            const auto [bOn, iHeight] = state();
            ASSERT_TRUE(bOn);
            for (BOOL bExpected : {FALSE, TRUE}) {
                SCOPED_TRACE(bExpected ? "on again" : "off");
                DialogDriver::PressButton(hDlg, IDC_TIP_BTN);
                d.Flush();
                const auto [bNow, iNow] = state();
                EXPECT_EQ(bExpected, bNow);
                EXPECT_EQ(std::optional<DWORD>(bExpected), DwordValue(MonitoringKey(), L"DisplayTips"));
                if (bExpected) {
                    EXPECT_EQ(iHeight, iNow);
                } else {
                    EXPECT_LT(iNow, iHeight) << "the window shrinks without its tips";
                    klvtest::SaveScreenshot(L"statuswindow_tips_off.png", hDlg);
                }
                EXPECT_EQ(bExpected ? SW_SHOW : SW_HIDE,
                          IsWindowVisible(GetDlgItem(hDlg, IDC_TIP_TEXT)) ? SW_SHOW : SW_HIDE);
            }
            PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
        },
        {}, Quiet());
}

TEST_F(StatusWindowTest, TipHelpKeepsHtmlHelpLoadedAfterTheWindowEnds) {
    bool bLoaded = false;
    RunWindow(KLV_DLGTYPE_DETAIL, [&](DialogDriver& d, HWND hDlg, CDetail&) {
        ASSERT_TRUE(WaitForText(hDlg, IDC_MAIN_MESSAGE, L"Ready"));
        DialogDriver::PressButton(hDlg, IDC_TIP_HELP_BTN);
        d.Flush();
        bLoaded = GetModuleHandleW(L"hhctrl.ocx") != nullptr;
        PostMessageW(hDlg, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    });
    ASSERT_TRUE(bLoaded) << "the tip help did not open HTML Help";
    EXPECT_NE(nullptr, GetModuleHandleW(L"hhctrl.ocx")) << "HTML Help was freed under its window";
}

}  // namespace
}  // namespace swtest
