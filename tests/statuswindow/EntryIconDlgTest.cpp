// The icon entry question: its text and alternating picture, the answers, and the per-printer
// mutex that keeps one question per printer (also for a network printer's name).
#include <gtest/gtest.h>

#include <set>

#include "CEntryIconDlg.h"
#include "DialogDriver.h"
#include "Owners.h"
#include "SampleResources.h"
#include "Screenshot.h"

namespace swtest {
namespace {

using klvtest::DialogDriver;

class EntryIconDlgTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(res.Ok()); }
    SampleResources res;
};

// The picture is sampled until both frames were seen or five seconds are over. With the period of
// 1000 ms checked below, that leaves room for several changes.
TEST_F(EntryIconDlgTest, AsksWithItsTextAndAlternatesTheTwoFrames) {
    CEntryIconDlg dlg;
    dlg.SetFrames({501, 500});
    DialogDriver driver(20000);
    int result = driver.Run([&] { return dlg.DoModal(); },
                            [&](DialogDriver& d) {
                                HWND hDlg = d.WaitForDialog();
                                ASSERT_NE(nullptr, hDlg);
                                EXPECT_EQ(
                                    L"Show the printer's status icon in the notification area and start it each "
                                    L"time you log on?",
                                    DialogDriver::ItemText(hDlg, CEntryIconDlg::IDC_TEXT));
                                std::set<int> seen;
                                PumpUntil(
                                    [&] {
                                        // The picture is read on the dialog's thread, where its
                                        // timer changes it. The set keeps each bitmap once, so its
                                        // size reaches 2 only after a change.
                                        d.OnUiThread([&] { seen.insert(dlg.Picture().m_iBitmapId); });
                                        return seen.size() == 2;
                                    },
                                    5000);
                                // Also reports a timeout, since the result of PumpUntil is not
                                // looked at: one frame would be missing from the set.
                                EXPECT_EQ((std::set<int>{500, 501}), seen);
                                d.OnUiThread([&] { EXPECT_EQ(1000, dlg.Picture().m_iPeriod); });
                                klvtest::SaveScreenshot(L"entry_icon_dialog.png", hDlg);
                                DialogDriver::PressButton(hDlg, IDOK);
                            });
    EXPECT_EQ(1, result);
}

TEST_F(EntryIconDlgTest, CancelAnswersTwoAndNoFramesLeaveThePictureAlone) {
    CEntryIconDlg dlg;
    DialogDriver driver(20000);
    int result = driver.Run([&] { return dlg.DoModal(); },
                            [&](DialogDriver& d) {
                                HWND hDlg = d.WaitForDialog();
                                ASSERT_NE(nullptr, hDlg);
                                // Without SetFrames no bitmap is chosen, and the id stays 0.
                                d.OnUiThread([&] { EXPECT_EQ(0, dlg.Picture().m_iBitmapId); });
                                DialogDriver::PressButton(hDlg, IDCANCEL);
                            });
    EXPECT_EQ(2, result);
}

// A backslash has a special meaning in the name of a Windows mutex, so a network printer's name
// cannot serve unchanged; both kinds of name must behave alike.
TEST(EntryIconMutex, OneQuestionPerPrinterAlsoForNetworkNames) {
    for (const wchar_t* printer : {L"KLV Entry Local", L"\\\\server\\KLV Entry Shared"}) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(printer)));
        EXPECT_FALSE(CEntryIconDlg::MultiEntryIconDlgCheck(printer));
        HANDLE hMutex = nullptr;
        ASSERT_TRUE(CEntryIconDlg::CreateMutex(printer, &hMutex));
        // Owns the handle, so the mutex also goes away when a later check leaves the test early.
        CScopedHandle mutex(hMutex);
        EXPECT_TRUE(CEntryIconDlg::MultiEntryIconDlgCheck(printer));
        HANDLE hSecond = nullptr;
        // The second attempt must fail and leave the handle null, so the caller has nothing to
        // close.
        EXPECT_FALSE(CEntryIconDlg::CreateMutex(printer, &hSecond));
        EXPECT_EQ(nullptr, hSecond);
        EXPECT_FALSE(CEntryIconDlg::MultiEntryIconDlgCheck(L"KLV Entry Other"));
        // Closing the last handle removes the mutex, and the question is free again for this
        // printer.
        mutex.Close();
        EXPECT_FALSE(CEntryIconDlg::MultiEntryIconDlgCheck(printer));
    }
    EXPECT_FALSE(CEntryIconDlg::MultiEntryIconDlgCheck(L""));
    EXPECT_FALSE(CEntryIconDlg::MultiEntryIconDlgCheck(nullptr));
    // The loop has released this name, so the refusal comes from the missing place for the handle.
    EXPECT_FALSE(CEntryIconDlg::CreateMutex(L"KLV Entry Local", nullptr));
}

}  // namespace
}  // namespace swtest
