// Starts of the status window that end with a message: a printer information without the
// driver's definition key, and a shared printer map without room for the printer.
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

// A shared printer map without room for the printer: the window says so and ends.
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
    MessageBoxSeen seen;
    const int iResult = RunWindow(KLV_DLGTYPE_DETAIL, [&](klvtest::DialogDriver&, HWND hDlg, CDetail&) {
        HWND hBox = WaitForOtherDialog(hDlg);
        ASSERT_NE(nullptr, hBox);
        seen = AnswerMessageBox(hBox);
        EXPECT_TRUE(PumpUntil([&] { return !IsWindow(hDlg); }, 5000));
    });
    EXPECT_EQ(2, iResult);
    EXPECT_EQ(ResourceText(m_resource.Get(), IDS_MAP_ERROR), seen.text);
    EXPECT_EQ(ResourceText(m_resource.Get(), IDS_KLV_CAPTION), seen.caption);
    EXPECT_TRUE(m_sim->Calls("TQOpenChannel").empty()) << "a channel was opened";
}

}  // namespace
}  // namespace swtest
