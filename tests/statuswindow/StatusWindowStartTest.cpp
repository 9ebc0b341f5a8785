// Starts of the status window that end with a message: a printer information without the
// driver's definition key, and a shared printer map without room for the printer (also when the
// session ends while the user moves the message).
#include "BaseInfoState.h"
#include "Owners.h"
#include "SharedPrinterMap.h"
#include "StatusWindowDefs.h"
#include "StatusWindowFixture.h"

namespace swtest {
namespace {

// A message box's text and caption, and its OK pressed.
struct MessageBoxSeen {
    std::wstring text, caption;
};
MessageBoxSeen AnswerMessageBox(HWND hBox) {
    MessageBoxSeen seen{klvtest::DialogDriver::ItemText(hBox, 0xFFFF), klvtest::DialogDriver::Text(hBox)};
    klvtest::DialogDriver::PressButton(hBox, IDOK);
    return seen;
}

std::wstring ResourceText(HMODULE hResource, UINT uId) {
    WCHAR text[512] = {};
    LoadStringW(hResource, uId, text, ARRAYSIZE(text));
    return text;
}

// A printer information without the driver's definition key: the window says so and does not run.
TEST_F(StatusWindowTest, WithoutTheDriverKeyAMessageEndsTheStart) {
    pBaseInfo->KlvDriverKey.Empty();
    CDetail detail(Fast());
    MessageBoxSeen seen;
    klvtest::DialogDriver driver(20000);
    const int iResult = driver.Run(
        [&] {
            return detail.DoModal(kPrinter, pBaseInfo->PortName, klvprinters::kSampleModelId, pBaseInfo->ProfileName,
                                  KLV_DLGTYPE_DETAIL, nullptr, 0, m_resource.Get());
        },
        [&](klvtest::DialogDriver& d) {
            HWND hBox = d.WaitForDialog();
            ASSERT_NE(nullptr, hBox);
            seen = AnswerMessageBox(hBox);
        });
    EXPECT_EQ(2, iResult);
    EXPECT_EQ(nullptr, detail.GetSafeHwnd());
    EXPECT_EQ(ResourceText(m_resource.Get(), IDS_NO_DRIVER_KEY), seen.text);
    EXPECT_EQ(ResourceText(m_resource.Get(), IDS_KLV_CAPTION), seen.caption);
    EXPECT_TRUE(m_sim->Calls("TQOpenChannel").empty()) << "a channel was opened";
}

// A shared printer map without room for the printer: the window says so and ends, when the user
// answers the message and when the session ends while the user moves it (the end closes it).
TEST_F(StatusWindowTest, AFullPrinterMapEndsTheWindowWithAMessage) {
    WCHAR szMapName[MAX_PATH] = {};
    ASSERT_NE(0, GetMapFileName(kPrinter, szMapName));
    CScopedHandle map(CreatePrinterMap(szMapName));
    ASSERT_TRUE(map);
    HWND hOther = nullptr;
    for (int i = 0; i < 499; ++i) {
        ASSERT_EQ(0, CheckMapPrinter(map.Get(), (L"Other printer " + std::to_wstring(i)).c_str(), APPSEL_PREFERENCES,
                                     nullptr, &hOther));
    }
    for (const bool bEndOfSession : {false, true}) {
        SCOPED_TRACE(bEndOfSession ? "end of session" : "answered");
        MessageBoxSeen seen;
        bool bEnded = false;
        const int iResult = RunWindow(KLV_DLGTYPE_DETAIL, [&](klvtest::DialogDriver& d, HWND hDlg, CDetail&) {
            HWND hBox = WaitForOtherDialog(hDlg);
            ASSERT_NE(nullptr, hBox);
            if (bEndOfSession) {
                seen = {klvtest::DialogDriver::ItemText(hBox, 0xFFFF), klvtest::DialogDriver::Text(hBox)};
                // The user moves the message: the system's move loop drops a quit.
                ASSERT_TRUE(d.EnterSystemLoop(hBox, klvtest::DialogDriver::SystemLoop::Move));
                SendMessageW(hDlg, WM_ENDSESSION, TRUE, 0);
            } else {
                seen = AnswerMessageBox(hBox);
            }
            bEnded = PumpUntil([&] { return !IsWindow(hDlg); }, 5000);
            if (IsWindow(hBox)) klvtest::DialogDriver::PressButton(hBox, IDOK);
        });
        EXPECT_TRUE(bEnded) << "the window waited for an answer to its message";
        EXPECT_EQ(2, iResult);
        EXPECT_EQ(ResourceText(m_resource.Get(), IDS_MAP_ERROR), seen.text);
        EXPECT_EQ(ResourceText(m_resource.Get(), IDS_KLV_CAPTION), seen.caption);
        EXPECT_TRUE(m_sim->Calls("TQOpenChannel").empty()) << "a channel was opened";
    }
}

}  // namespace
}  // namespace swtest
