// The cartridge warning dialog's four variants with the sample driver's resources: texts and
// buttons per variant, the template check of the variant choice, and the endings: confirm,
// refuse, and "job moved on" (16) with a wait notice forwarded to the owner.
#include <gtest/gtest.h>

#include <optional>

#include "CDrakFY06WrDlg.h"
#include "CProgressMeter.h"
#include "CartridgeTestSupport.h"
#include "DialogDriver.h"
#include "ModuleState.h"

namespace cartridgetest {
namespace {

// A message-only window that records the progress messages forwarded to it.
class OwnerWindow {
public:
    OwnerWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"KlvCartridgeOwner";
        RegisterClassW(&wc);
        m_hWnd = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~OwnerWindow() { DestroyWindow(m_hWnd); }
    HWND Get() const { return m_hWnd; }
    std::vector<std::pair<WPARAM, LPARAM>> waits;

private:
    static LRESULT CALLBACK Proc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<OwnerWindow*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
        if (self && uMsg == WM_PROGRESSIF_WAIT) self->waits.emplace_back(wParam, lParam);
        return DefWindowProcW(hWnd, uMsg, wParam, lParam);
    }
    HWND m_hWnd = nullptr;
};

class WarningDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ResetModuleState();
        resources.emplace();
        ASSERT_TRUE(resources->Ok());
    }
    void TearDown() override {
        resources.reset();
        ResetModuleState();
    }
    std::wstring Text(UINT id) const {
        wchar_t text[256] = {};
        LoadStringW(resources->Resource(), id, text, 256);
        return text;
    }
    static bool Visible(HWND hDlg, int id) { return IsWindowVisible(GetDlgItem(hDlg, id)) != FALSE; }

    std::optional<LentDriverResources> resources;
};

TEST_F(WarningDialog, EachVariantShowsItsTextsAndButtons) {
    for (int variant = 0; variant < 4; ++variant) {
        SCOPED_TRACE(variant);
        const DrakWarningVariant& v = DrakWarningVariants[variant];
        CDrakFY06WrDlg dlg(variant);
        dlg.m_SlotFlags = {0, 1, 0, 1, 0, 0};
        klvtest::DialogDriver driver(15000);
        const bool confirm = variant % 2 == 0;
        const int result =
            driver.Run([&] { return dlg.Run(); },
                       [&](klvtest::DialogDriver& d) {
                           HWND hDlg = d.WaitForDialog();
                           ASSERT_NE(hDlg, nullptr);
                           EXPECT_EQ(d.Text(hDlg), Text(32122));
                           EXPECT_EQ(d.ItemText(hDlg, IDC_DRAKWARN_TITLE), Text(v.uTitle));
                           for (int i = 0; i < v.nExtraLines; ++i) {
                               EXPECT_EQ(d.ItemText(hDlg, IDC_DRAKWARN_EXTRA + i), Text(v.uTitle + 2 + i)) << i;
                               EXPECT_TRUE(Visible(hDlg, IDC_DRAKWARN_EXTRA + i)) << i;
                           }
                           EXPECT_EQ(GetDlgItem(hDlg, IDC_DRAKWARN_EXTRA + 3) != nullptr, v.nExtraLines == 4);
                           EXPECT_FALSE(Visible(hDlg, IDC_DRAKWARN_HIDDEN));
                           EXPECT_FALSE(Visible(hDlg, IDC_DRAKWARN_HELP)) << "help flag 0";
                           EXPECT_EQ(Visible(hDlg, IDC_DRAKWARN_HOWTOBUY), variant == 3);
                           EXPECT_TRUE(Visible(hDlg, IDC_DRAKWARN_CONFIRM));
                           EXPECT_TRUE(Visible(hDlg, IDCANCEL));
                           klvtest::DialogDriver::PressButton(hDlg, confirm ? IDC_DRAKWARN_CONFIRM : IDCANCEL);
                       });
        EXPECT_EQ(result, confirm ? DRAK_WARN_CONFIRM : DRAK_WARN_REFUSE);
    }
}

TEST_F(WarningDialog, VariantNeedsItsTemplate) {
    for (int variant = 1; variant < 4; ++variant) EXPECT_EQ(CDrakFY06WrDlg::ChooseVariant(variant), variant);
    EXPECT_EQ(CDrakFY06WrDlg::ChooseVariant(-1), 0);
    EXPECT_EQ(CDrakFY06WrDlg::ChooseVariant(4), 0);
    // A resource library without the templates (the test program's own module).
    RestoreResourceModules();
    for (int variant = 1; variant < 4; ++variant) EXPECT_EQ(CDrakFY06WrDlg::ChooseVariant(variant), 0);
}

TEST_F(WarningDialog, JobProgressEndsItAndAWaitGoesToTheOwner) {
    OwnerWindow owner;
    struct Case {
        UINT uMsg;
        int expected;
    } const cases[] = {{WM_PROGRESSIF_WAIT, DRAK_WARN_JOB_MOVED},
                       {WM_PROGRESSIF_STATUS, DRAK_WARN_JOB_MOVED},
                       {WM_CLOSE, DRAK_WARN_REFUSE}};
    for (const Case& c : cases) {
        CDrakFY06WrDlg dlg(2);
        dlg.m_hOwner = owner.Get();
        dlg.m_SlotFlags = {1, 0, 0, 0, 0, 0};
        klvtest::DialogDriver driver(15000);
        const int result = driver.Run([&] { return dlg.Run(); },
                                      [&](klvtest::DialogDriver& d) {
                                          HWND hDlg = d.WaitForDialog();
                                          ASSERT_NE(hDlg, nullptr);
                                          PostMessageW(hDlg, c.uMsg, 0, 42);
                                      });
        EXPECT_EQ(result, c.expected) << c.uMsg;
    }
    MSG msg;
    while (PeekMessageW(&msg, owner.Get(), 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    ASSERT_EQ(owner.waits.size(), 1u);
    EXPECT_EQ(owner.waits[0].first, 0u);
    EXPECT_EQ(owner.waits[0].second, 42);
}

TEST_F(WarningDialog, NoOpenWaitOfTheJobEndsItBeforeItShows) {
    CProgressMeter meter;
    ASSERT_EQ(meter.Initialize(L"KLV Cartridge Nobody", L"KLVTEST:"), 1);
    OwnerWindow previous;
    meter.SetNoticeWindow(PROGRESS_NOTICE_WINDOW, reinterpret_cast<INT_PTR>(previous.Get()));
    CDrakFY06WrDlg dlg(0);
    dlg.m_pProgressMeter = &meter;
    dlg.m_SlotFlags = {1, 0, 0, 0, 0, 0};
    EXPECT_EQ(dlg.Run(), DRAK_WARN_JOB_MOVED);
    HWND notice = nullptr;
    meter.GetNoticeWindow(PROGRESS_NOTICE_WINDOW, &notice);
    EXPECT_EQ(notice, previous.Get()) << "the meter's notice window is put back";
}

}  // namespace
}  // namespace cartridgetest
