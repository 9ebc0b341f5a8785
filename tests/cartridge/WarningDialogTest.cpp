// The cartridge warning dialog's four variants with the sample driver's resources: texts and
// buttons per variant, the template check of the variant choice, the layout strings, and the
// endings: confirm, refuse, and progress messages of others ignored.
#include <gtest/gtest.h>

#include <optional>

#include "CDrakFY06WrDlg.h"
#include "CProgressMeter.h"
#include "CartridgeTestSupport.h"
#include "DialogDriver.h"
#include "WindowLink.h"
#include "ModuleState.h"
#include "Screenshot.h"

namespace cartridgetest {
namespace {

// A message-only window that records the progress messages forwarded to it.
class OwnerWindow {
public:
    // Each OwnerWindow registers the class anew. When the class exists already, RegisterClassW
    // fails and the result is ignored, because CreateWindowW finds the class by its name either
    // way.
    OwnerWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"KlvCartridgeOwner";
        RegisterClassW(&wc);
        m_hWnd = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        AttachToWindow(m_hWnd, this);
    }
    ~OwnerWindow() { DestroyWindow(m_hWnd); }
    HWND Get() const { return m_hWnd; }
    std::vector<std::pair<WPARAM, LPARAM>> waits;

private:
    static LRESULT CALLBACK Proc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
        // Messages sent during CreateWindowW arrive before the constructor has attached this, so
        // self can still be null here.
        auto* self = AttachedObject<OwnerWindow>(hWnd);
        if (self && uMsg == WM_PROGRESSIF_WAIT) self->waits.emplace_back(wParam, lParam);
        return DefWindowProcW(hWnd, uMsg, wParam, lParam);
    }
    HWND m_hWnd = nullptr;
};

class WarningDialog : public ::testing::Test {
protected:
    // The module state is reset before the resources are lent, so each test starts from the same
    // point. A failed ASSERT in SetUp makes gtest skip the test body.
    void SetUp() override {
        ResetModuleState();
        resources.emplace();
        ASSERT_TRUE(resources->Ok());
    }
    // Undoes SetUp in reverse: the lent resources go first, then the module state is reset for the
    // next test.
    void TearDown() override {
        resources.reset();
        ResetModuleState();
    }
    // Loads an expected text from the lent resource library, so the tests name string ids and not
    // wording. An id without a string gives an empty text, and a string over 255 characters is
    // cut.
    std::wstring Text(UINT id) const {
        wchar_t text[256] = {};
        LoadStringW(resources->Resource(), id, text, 256);
        return text;
    }
    // GetDlgItem gives null for a control the template lacks, and IsWindowVisible also looks at
    // the parents. False therefore means hidden, absent, or inside a dialog that is not shown.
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
        // One loop covers both endings: variants 0 and 2 end with the confirm button, 1 and 3 with
        // cancel.
        const bool confirm = variant % 2 == 0;
        // The first lambda runs the dialog and the second drives it. A failed ASSERT in the second
        // leaves only that lambda, so the result is still compared after Run.
        const int result =
            driver.Run([&] { return dlg.Run(); },
                       [&](klvtest::DialogDriver& d) {
                           HWND hDlg = d.WaitForDialog();
                           ASSERT_NE(hDlg, nullptr);
                           EXPECT_EQ(d.Text(hDlg), Text(32122));
                           EXPECT_EQ(d.ItemText(hDlg, IDC_DRAKWARN_TITLE), Text(v.uTitle));
                           for (int i = 0; i < v.nExtraLines; ++i) {
                               // The ids follow from the title's: extra line i has the string
                               // uTitle + 2 + i, so four lines use uTitle + 2 to uTitle + 5.
                               EXPECT_EQ(d.ItemText(hDlg, IDC_DRAKWARN_EXTRA + i), Text(v.uTitle + 2 + i)) << i;
                               EXPECT_TRUE(Visible(hDlg, IDC_DRAKWARN_EXTRA + i)) << i;
                           }
                           // This compares existence, not visibility: the fourth extra control
                           // must be in the template exactly when the variant has four extra
                           // lines.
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

// What a label of the warning shows: its font and the colours its dialog answers with.
struct LabelLook {
    // In points rather than pixels, so the expected sizes do not depend on the screen's
    // resolution.
    int iPoints;
    LONG lWeight;
    COLORREF crText, crBack;
};

LabelLook LookOf(HWND hDlg, int id) {
    HWND hLabel = GetDlgItem(hDlg, id);
    LOGFONTW lf{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(hLabel, WM_GETFONT, 0, 0)), sizeof lf, &lf);
    HDC hDC = GetDC(hLabel);
    // Asks the dialog as a static control does before it paints. The dialog sets its colours in
    // hDC, and they are read back from there, so nothing has to be drawn.
    SendMessageW(hDlg, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hDC), reinterpret_cast<LPARAM>(hLabel));
    // A negative lfHeight is the character height in pixels, hence the sign change. At 96 dots per
    // inch, -12 gives 12 * 72 / 96 = 9 points, and -13 gives 9.75, which MulDiv rounds to 10.
    const LabelLook look{MulDiv(-lf.lfHeight, 72, GetDeviceCaps(hDC, LOGPIXELSY)), lf.lfWeight, GetTextColor(hDC),
                         GetBkColor(hDC)};
    ReleaseDC(hLabel, hDC);
    return look;
}

// The layout strings of a variant (the sample gives variant 3 a background and a title style;
// variant 0 has none) set the dialog's background, the labels' back colour and the title's
// size, weight and colour; the other lines keep the defaults.
TEST_F(WarningDialog, LayoutStringsSetTheBackgroundAndTheTitleStyle) {
    // The defaults are read from the system, so the expectations hold under other colour settings
    // too.
    const COLORREF crFace = GetSysColor(COLOR_BTNFACE), crText = GetSysColor(COLOR_BTNTEXT);
    const struct {
        int variant;
        COLORREF crBack;
        LabelLook title;
    } cases[] = {
        {3, RGB(0xFF, 0xF0, 0xF0), {10, 700, RGB(0xC0, 0, 0), RGB(0xFF, 0xF0, 0xF0)}},
        {0, crFace, {9, 0, crText, crFace}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        CDrakFY06WrDlg dlg(c.variant);
        dlg.m_SlotFlags = {1, 0, 0, 0, 0, 0};
        klvtest::DialogDriver driver(15000);
        driver.Run([&] { return dlg.Run(); },
                   [&](klvtest::DialogDriver& d) {
                       HWND hDlg = d.WaitForDialog();
                       ASSERT_NE(hDlg, nullptr);
                       klvtest::SaveScreenshot(L"drakwarn_variant" + std::to_wstring(c.variant) + L".png", hDlg);
                       const klvtest::Capture cap = d.CaptureWindow(hDlg);
                       // Samples one pixel close to the lower left corner, where the background is
                       // expected and no control.
                       EXPECT_EQ(cap.At(1, cap.Height() - 2), c.crBack) << "background";
                       LabelLook title{}, line{};
                       // LookOf gets a device context, has the dialog's handler change it and
                       // releases it, so all of that is done on the dialog's own thread.
                       d.OnUiThread([&] {
                           title = LookOf(hDlg, IDC_DRAKWARN_TITLE);
                           line = LookOf(hDlg, IDC_DRAKWARN_CARTRIDGE);
                       });
                       EXPECT_EQ(title.iPoints, c.title.iPoints);
                       EXPECT_EQ(title.lWeight, c.title.lWeight);
                       EXPECT_EQ(title.crText, c.title.crText);
                       EXPECT_EQ(title.crBack, c.title.crBack);
                       EXPECT_EQ(line.iPoints, 9) << "a line without style strings";
                       EXPECT_EQ(line.crText, crText);
                       EXPECT_EQ(line.crBack, c.crBack);
                       PostMessageW(hDlg, WM_CLOSE, 0, 0);
                   });
    }
}

TEST_F(WarningDialog, VariantNeedsItsTemplate) {
    // Variant 0 is left out because it is also the fallback: a result of 0 could not tell
    // acceptance from refusal.
    for (int variant = 1; variant < 4; ++variant) EXPECT_EQ(CDrakFY06WrDlg::ChooseVariant(variant), variant);
    EXPECT_EQ(CDrakFY06WrDlg::ChooseVariant(-1), 0);
    EXPECT_EQ(CDrakFY06WrDlg::ChooseVariant(4), 0);
    // A resource library without the templates (the test program's own module).
    RestoreResourceModules();
    // The same numbers that were accepted above now fall back to 0, so being in range is not
    // enough.
    for (int variant = 1; variant < 4; ++variant) EXPECT_EQ(CDrakFY06WrDlg::ChooseVariant(variant), 0);
}

// Progress messages that no progress meter of the dialog posted (any process can post them)
// neither end the warning nor reach its owner; closing it refuses.
TEST_F(WarningDialog, ProgressMessagesOfOthersAreIgnored) {
    OwnerWindow owner;
    CDrakFY06WrDlg dlg(2);
    dlg.m_hOwner = owner.Get();
    dlg.m_SlotFlags = {1, 0, 0, 0, 0, 0};
    bool bOpen = false;
    klvtest::DialogDriver driver(15000);
    const int result = driver.Run([&] { return dlg.Run(); },
                                  [&](klvtest::DialogDriver& d) {
                                      HWND hDlg = d.WaitForDialog();
                                      ASSERT_NE(hDlg, nullptr);
                                      PostMessageW(hDlg, WM_PROGRESSIF_WAIT, 0, 42);
                                      PostMessageW(hDlg, WM_PROGRESSIF_STATUS, 0, 42);
                                      // The flush stands between the posts and the look at the
                                      // window, so bOpen tells whether the dialog is still there
                                      // after both messages.
                                      d.Flush();
                                      bOpen = IsWindowVisible(hDlg) != FALSE;
                                      PostMessageW(hDlg, WM_CLOSE, 0, 0);
                                  });
    EXPECT_TRUE(bOpen);
    EXPECT_EQ(result, DRAK_WARN_REFUSE);
    // A message sent to the owner would be recorded at once, but a posted one would still wait in
    // this thread's queue. The queue is emptied first, or the check for no waits could pass too
    // early.
    MSG msg;
    while (PeekMessageW(&msg, owner.Get(), 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    EXPECT_TRUE(owner.waits.empty());
}

TEST_F(WarningDialog, NoOpenWaitOfTheJobEndsItBeforeItShows) {
    CProgressMeter meter;
    ASSERT_EQ(meter.Initialize(L"KLV Cartridge Nobody", L"KLVTEST:"), 1);
    OwnerWindow previous;
    // Sets a notice window before the dialog runs, so the last check can tell a restored handle
    // from a cleared one.
    meter.SetNoticeWindow(PROGRESS_NOTICE_WINDOW, reinterpret_cast<INT_PTR>(previous.Get()));
    CDrakFY06WrDlg dlg(0);
    dlg.m_pProgressMeter = &meter;
    dlg.m_SlotFlags = {1, 0, 0, 0, 0, 0};
    // Run is called without a DialogDriver, as nothing has to press a button: with no open wait
    // for the job it returns by itself.
    EXPECT_EQ(dlg.Run(), DRAK_WARN_JOB_MOVED);
    HWND notice = nullptr;
    meter.GetNoticeWindow(PROGRESS_NOTICE_WINDOW, &notice);
    EXPECT_EQ(notice, previous.Get()) << "the meter's notice window is put back";
}

}  // namespace
}  // namespace cartridgetest
