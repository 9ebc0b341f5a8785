/*
 * Checks a level bar's arithmetic without a window, then runs the level bars, the picture control,
 * the ellipsis text and the owner-drawn button inside a test dialog. In most dialog tests onInit
 * attaches a control object from the test body to a dialog item and sets its fields, so that
 * object has to outlive the dialog. The function given to RunDriven then captures the control's
 * pixels or reads its text, and compares them with values worked out from those fields. Direct
 * work on the windows goes through OnUiThread, and pressing IDOK at the end closes the dialog.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CIconLevelBar.h"
#include "CLevelBar.h"
#include "COwnerDrawButton.h"
#include "CPictureCtrl.h"
#include "ControlsTestSupport.h"
#include "Screenshot.h"
#include "TestResIds.h"
#include "WindowText.h"

using klvtest::Capture;
using klvtest::DialogDriver;

// ---- level bar geometry ----

struct LevelCase {
    // The first seven members are copied into the bar; bEmpty and the two rectangles are the
    // expected result. iDirection names the side the filled part grows from: 0 left, 1 top, 2
    // right, 3 bottom.
    RECT rcClient;
    int iMin, iMax, iValue, iDirection;
    bool bEmpty;
    RECT rcFilled, rcUnfilled;
};

class LevelBarGeometry : public ::testing::TestWithParam<LevelCase> {};

// The bar is not attached to a window here: its client rectangle is written directly, so the split
// depends on nothing but the row's numbers.
TEST_P(LevelBarGeometry, SplitsTheBarAtTheLevel) {
    const LevelCase& c = GetParam();
    CLevelBar bar;
    bar.m_rcClient = c.rcClient;
    bar.m_iMinimum = c.iMin;
    bar.m_iMaximum = c.iMax;
    bar.m_iValue = c.iValue;
    bar.m_iDirection = c.iDirection;
    bar.UpdateBar(FALSE);
    EXPECT_EQ(bar.m_bEmpty != 0, c.bEmpty);
    // An empty bar's rectangles are not compared, which is why the empty rows can leave both as
    // {}.
    if (c.bEmpty) return;
    EXPECT_TRUE(EqualRect(&bar.m_rcFilled, &c.rcFilled)) << bar.m_rcFilled.left << "," << bar.m_rcFilled.top << ","
                                                         << bar.m_rcFilled.right << "," << bar.m_rcFilled.bottom;
    EXPECT_TRUE(EqualRect(&bar.m_rcUnfilled, &c.rcUnfilled));
}

// The vertical rows follow the same sum as the first one. For 25 of 0 to 100 on a height of 100
// the position is 99 * 25 / 100 = 24, so 25 rows are filled: 0 to 25 from the top, 75 to 100 from
// the bottom. The right and bottom edges are exclusive, as usual for a RECT.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelBarGeometry,
    ::testing::Values(
        // 100 wide, 0 to 100, 50 from the left: pos 49, filled 0..49, unfilled from 50.
        LevelCase{{0, 0, 100, 10}, 0, 100, 50, 0, false, {0, 0, 50, 10}, {50, 0, 100, 10}},
        LevelCase{{0, 0, 100, 10}, 0, 100, 0, 0, true, {}, {}},                                 // at the minimum: empty
        LevelCase{{0, 0, 100, 10}, 20, 100, 10, 0, true, {}, {}},                               // below the minimum
        LevelCase{{0, 0, 100, 10}, 0, 100, 150, 0, false, {0, 0, 100, 10}, {100, 0, 100, 10}},  // as the maximum
        LevelCase{{0, 0, 100, 10}, 0, 100, 100, 2, false, {0, 0, 100, 10}, {0, 0, 0, 10}},      // from the right
        LevelCase{{0, 0, 10, 100}, 0, 100, 25, 1, false, {0, 0, 10, 25}, {0, 25, 10, 100}},     // from the top
        LevelCase{{0, 0, 10, 100}, 0, 100, 25, 3, false, {0, 75, 10, 100}, {0, 0, 10, 75}},     // from the bottom
        LevelCase{{0, 0, 100, 10}, 50, 50, 50, 0, true, {}, {}}));  // no range: empty, no division by zero

// ---- the controls in a dialog ----

class SimpleControls : public ControlsTest {
protected:
    // An expected depth of 0 accepts any display. Otherwise a mismatch fails here, and googletest
    // does not run the test body after a fatal failure in SetUp, so no pixel is compared at the
    // wrong depth.
    void SetUp() override {
        ControlsTest::SetUp();
        if (ExpectedDepth()) {
            ASSERT_EQ(ScreenDepth(), ExpectedDepth());
        }
    }
};
using PictureCtrl = SimpleControls;

TEST_F(SimpleControls, LevelBarPaintsBothParts) {
    TestDialog dlg(IDD_SIMPLE_CONTROLS, false);
    CLevelBar bar;
    dlg.onInit = [&](HWND hDlg) {
        bar.Attach(GetDlgItem(hDlg, IDC_LEVEL_BAR));
        bar.m_crBar = RGB(0xFF, 0, 0);
        bar.m_crBack = RGB(0, 0, 0xFF);
        bar.m_iValue = 50;
        // Called last, after the fields have been written directly. The range is not set, so the
        // check below relies on the bar's own default range putting 50 halfway, as 0 to 100 does.
        bar.OnSize();
    };
    RunDriven(dlg, [&](DialogDriver& d, HWND hDlg) {
        Capture cap = d.CaptureWindow(GetDlgItem(hDlg, IDC_LEVEL_BAR));
        ASSERT_FALSE(cap.Empty());
        // The last filled column. With a width of 100 it is 99 * 50 / 100 = 49, so column 49 has
        // the bar's colour and column 50 the background's; testing both neighbours pins the
        // boundary to the pixel.
        const int iPos = (cap.Width() - 1) * 50 / 100;
        EXPECT_EQ(cap.At(iPos, 2), RGB(0xFF, 0, 0));
        EXPECT_EQ(cap.At(iPos + 1, 2), RGB(0, 0, 0xFF));
        DialogDriver::PressButton(hDlg, IDOK);
    });
}

TEST_F(SimpleControls, IconLevelBarDrawsItsIconCentred) {
    TestDialog dlg(IDD_SIMPLE_CONTROLS, false);
    CIconLevelBar bar;
    dlg.onInit = [&](HWND hDlg) {
        bar.Attach(GetDlgItem(hDlg, IDC_ICON_BAR));
        // A value of 0 is meant to leave no filled part, so that the icon stands on plain
        // background.
        bar.m_iValue = 0;
        bar.m_crBack = RGB(0xFF, 0xFF, 0xFF);
        bar.m_iIconId = IDI_GREEN;
        bar.m_iIconWidth = bar.m_iIconHeight = 16;
        bar.m_iIconTop = 4;
        bar.m_bShowIcon = 1;
        bar.OnSize();
    };
    RunDriven(dlg, [&](DialogDriver& d, HWND hDlg) {
        Capture cap = d.CaptureWindow(GetDlgItem(hDlg, IDC_ICON_BAR));
        // The icon's centre: half the control's width across, and the top offset 4 plus half of
        // the 16 pixel icon down, which is row 12. The pixel at 1,1 lies above the icon's first
        // row and so shows the background.
        EXPECT_EQ(cap.At(cap.Width() / 2, 4 + 8), RGB(0, 200, 0)) << "icon from the resource library";
        EXPECT_EQ(cap.At(1, 1), RGB(0xFF, 0xFF, 0xFF));
        DialogDriver::PressButton(hDlg, IDOK);
    });
}

TEST_F(PictureCtrl, TransparentPictureShowsTheDialogColourAtMagenta) {
    TestDialog dlg(IDD_SIMPLE_CONTROLS, false);
    CPictureCtrl picture;
    dlg.onInit = [&](HWND hDlg) {
        picture.Attach(GetDlgItem(hDlg, IDC_PICTURE), TRUE);
        picture.m_iWidth = picture.m_iHeight = 16;
        const int id = IDB_HALF_MAGENTA;
        picture.SetAnimation(1, &id);
    };
    RunDriven(dlg, [&](DialogDriver& d, HWND hDlg) {
        HWND hPicture = GetDlgItem(hDlg, IDC_PICTURE);
        Capture cap = d.CaptureWindow(hPicture);
        // Fatal, because the probes below assume a 16 by 16 picture: column 3 in the magenta half,
        // column 12 in the red half.
        ASSERT_EQ(cap.Width(), 16) << "sized to the bitmap";
        ASSERT_EQ(cap.Height(), 16);
        Capture face{};
        // Runs after cap was taken, because the fill paints over the picture. The reference is
        // captured from the screen instead of being taken from GetSysColor, so a display that
        // approximates the colour changes both sides of the comparison alike. The invalidation at
        // the end makes the control paint its picture again.
        d.OnUiThread([&] {
            // The button face as the display shows a solid fill of it.
            HDC hdc = GetDC(hPicture);
            RECT rc{0, 0, 16, 16};
            FillRect(hdc, &rc, GetSysColorBrush(COLOR_BTNFACE));
            ReleaseDC(hPicture, hdc);
            face = klvtest::CaptureClient(hPicture);
            InvalidateRect(hPicture, nullptr, TRUE);
        });
        EXPECT_EQ(cap.At(3, 8), face.At(3, 8)) << "magenta half: the dialog colour";
        EXPECT_EQ(cap.At(12, 8), RGB(0xFF, 0, 0)) << "red half drawn";
        EXPECT_NE(cap.At(3, 8), RGB(0xFF, 0, 0xFF));
        DialogDriver::PressButton(hDlg, IDOK);
    });
}

TEST_F(PictureCtrl, PaletteBitmapKeepsItsColour) {
    TestDialog dlg(IDD_SIMPLE_CONTROLS, false);
    CPictureCtrl picture;
    dlg.onInit = [&](HWND hDlg) {
        picture.Attach(GetDlgItem(hDlg, IDC_PICTURE), FALSE);
        picture.m_iWidth = picture.m_iHeight = 16;
        const int id = IDB_PALETTE_ORANGE;
        picture.SetAnimation(1, &id);
    };
    RunDriven(dlg, [&](DialogDriver& d, HWND hDlg) {
        // The control takes the bitmap's size when it first paints.
        HWND hPicture = GetDlgItem(hDlg, IDC_PICTURE);
        // Waiting for the width shows that the first paint has begun to take effect; the Flush
        // after it lets the dialog's thread catch up before the picture is captured.
        PumpUntil([&] {
            RECT rc{};
            return GetWindowRect(hPicture, &rc) && rc.right - rc.left == 16;
        });
        d.Flush();
        Capture cap = d.CaptureWindow(hPicture);
        // Sized to the bitmap, so the resource was read whole. On palette displays the colour
        // depends on what the system palette holds (other programs realise theirs too).
        EXPECT_EQ(cap.Width(), 16);
        if (ScreenDepth() > 8) {
            EXPECT_EQ(cap.At(8, 8), RGB(0xFF, 0x80, 0x00));
        }
        DialogDriver::PressButton(hDlg, IDOK);
    });
}

TEST_F(PictureCtrl, AnimationCyclesItsFrames) {
    TestDialog dlg(IDD_SIMPLE_CONTROLS, false);
    CPictureCtrl picture;
    dlg.onInit = [&](HWND hDlg) {
        picture.Attach(GetDlgItem(hDlg, IDC_PICTURE), FALSE);
        picture.m_iWidth = picture.m_iHeight = 16;
        picture.m_iPeriod = 200;
        const int ids[] = {IDB_FRAME_RED, IDB_FRAME_GREEN, IDB_FRAME_BLUE};
        EXPECT_TRUE(picture.SetAnimation(3, ids));
        // The refused call must also leave the running animation alone: the cycle checked below is
        // still that of the three ids set just before.
        EXPECT_FALSE(picture.SetAnimation(3, nullptr)) << "null ids";
    };
    RunDriven(dlg, [&](DialogDriver& d, HWND hDlg) {
        HWND hPicture = GetDlgItem(hDlg, IDC_PICTURE);
        std::vector<int> ids;
        std::vector<COLORREF> colours;
        PumpUntil(
            [&] {
                int id = 0;
                COLORREF cr = 0;
                // The id and the colour are read in one call on the dialog's thread, after
                // UpdateWindow has forced any pending paint, so that the colour belongs to the
                // frame whose id is stored with it.
                d.OnUiThread([&] {
                    UpdateWindow(hPicture);
                    id = picture.m_iBitmapId;
                    cr = klvtest::CaptureClient(hPicture).At(8, 8);
                });
                // Polling is faster than the 200 ms period, so a frame is seen many times; an
                // entry is added just when the id changes. Five entries cover the three frames and
                // the wrap back to red and green.
                if (ids.empty() || ids.back() != id) {
                    ids.push_back(id);
                    colours.push_back(cr);
                }
                return ids.size() >= 5;
            },
            5000);
        const std::vector<int> expected{IDB_FRAME_RED, IDB_FRAME_GREEN, IDB_FRAME_BLUE, IDB_FRAME_RED, IDB_FRAME_GREEN};
        EXPECT_EQ(ids, expected);
        // Guards the three indexed reads below in case the wait ran out before enough frames were
        // seen.
        ASSERT_GE(colours.size(), 3u);
        EXPECT_EQ(colours[0], RGB(0xFF, 0, 0));
        EXPECT_EQ(colours[1], RGB(0, 0xFF, 0));
        EXPECT_EQ(colours[2], RGB(0, 0, 0xFF));
        d.OnUiThread([&] { picture.StopAnimation(); });
        EXPECT_EQ(picture.m_uTimer, 0u);
        DialogDriver::PressButton(hDlg, IDOK);
    });
}

TEST_F(SimpleControls, EllipsisShortensToFit) {
    TestDialog dlg(IDD_SIMPLE_CONTROLS, false);
    RunDriven(dlg, [&](DialogDriver& d, HWND hDlg) {
        HWND hText = GetDlgItem(hDlg, IDC_ELLIPSIS);
        std::wstring strFits, strLong, strTiny;
        int iWidth = 0, iExtent = 0;
        d.OnUiThread([&] {
            SetTextWithEllipsis(hText, L"ab");
            strFits = DialogDriver::Text(hText);
            const wchar_t* pszLong = L"The quick brown fox jumps over the lazy dog";
            SetTextWithEllipsis(hText, pszLong);
            strLong = DialogDriver::Text(hText);
            RECT rc;
            GetClientRect(hText, &rc);
            iWidth = rc.right;
            HDC hdc = GetDC(hText);
            // A fresh device context holds the system font. The control's own font has to be
            // selected, or the measured width would not be that of the text as the control shows
            // it.
            HGDIOBJ hOld = SelectObject(hdc, reinterpret_cast<HFONT>(SendMessageW(hText, WM_GETFONT, 0, 0)));
            SIZE size{};
            GetTextExtentPoint32W(hdc, strLong.c_str(), static_cast<int>(strLong.size()), &size);
            iExtent = size.cx;
            SelectObject(hdc, hOld);
            ReleaseDC(hText, hdc);
            // Four pixels have no room for a letter, so the text must shrink to the dots alone,
            // even though these may not fit either.
            SetWindowPos(hText, nullptr, 0, 0, 4, 12, SWP_NOMOVE | SWP_NOZORDER);
            SetTextWithEllipsis(hText, L"WW");
            strTiny = DialogDriver::Text(hText);
        });
        EXPECT_EQ(strFits, L"ab");
        // More than three characters means that some text is left before the dots; it also keeps
        // the substr calls below in range.
        ASSERT_GT(strLong.size(), 3u);
        EXPECT_EQ(strLong.substr(strLong.size() - 3), L"...");
        // Found at index 0, the shortened text is an unchanged beginning of the original.
        EXPECT_EQ(
            std::wstring(L"The quick brown fox jumps over the lazy dog").find(strLong.substr(0, strLong.size() - 3)),
            0u);
        EXPECT_LT(iExtent, iWidth);
        EXPECT_EQ(strTiny, L"...");
        DialogDriver::PressButton(hDlg, IDOK);
    });
}

TEST_F(SimpleControls, OwnerDrawnButtonDrawsFrameIconAndPushedState) {
    TestDialog dlg(IDD_SIMPLE_CONTROLS, false);
    COwnerDrawButton button;
    // Loaded without LR_SHARED, so the test owns the icon. It is destroyed after RunDriven has
    // returned, when the dialog no longer draws the button.
    HICON hIcon = static_cast<HICON>(LoadImageW(Res(), MAKEINTRESOURCEW(IDI_GREEN), IMAGE_ICON, 16, 16, 0));
    dlg.onInit = [&](HWND hDlg) {
        button.Attach(GetDlgItem(hDlg, IDC_OWNER_BUTTON));
        button.m_strText = L"Press";
        button.m_hIcon = hIcon;
        button.m_iIconLeft = 4;
        button.m_iIconWidth = button.m_iIconHeight = 16;
        EXPECT_TRUE(button.ApplyFont());
    };
    // The dialog receives the draw request for an owner-drawn button, so it has to be handed on to
    // the object that does the drawing.
    dlg.onDrawItem = [&](const DRAWITEMSTRUCT* pItem) { button.DrawItem(pItem); };
    RunDriven(dlg, [&](DialogDriver& d, HWND hDlg) {
        HWND hButton = GetDlgItem(hDlg, IDC_OWNER_BUTTON);
        // Taken before the focus is moved away. The checks below expect a dark outer frame here,
        // with the highlight one pixel further in, at 1,1 instead of 0,0.
        Capture focused = d.CaptureWindow(hButton);
        d.OnUiThread([&] { SetFocus(GetDlgItem(hDlg, IDOK)); });
        Capture up = d.CaptureWindow(hButton);
        const int w = up.Width(), h = up.Height();
        const COLORREF crDark = GetSysColor(COLOR_3DDKSHADOW);
        EXPECT_EQ(up.At(0, 0), GetSysColor(COLOR_BTNHIGHLIGHT));
        EXPECT_EQ(up.At(w - 1, h - 1), crDark);
        const int yIcon = (h - 16) / 2;
        // The middle of the icon: left offset 4, 2 pixels more, then half of 16, so column 14.
        // Vertically the icon is centred: a height of 30 would give yIcon 7 and the probe at row
        // 15.
        EXPECT_EQ(up.At(4 + 2 + 8, yIcon + 8), RGB(0, 200, 0)) << "icon at its left offset";
        EXPECT_EQ(focused.At(0, 0), crDark) << "focused frame";
        EXPECT_EQ(focused.At(1, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
        // Sets the pushed look without a click, so the dialog gets no button command while the
        // picture is taken.
        d.OnUiThread([&] { SendMessageW(hButton, BM_SETSTATE, TRUE, 0); });
        Capture pushed = d.CaptureWindow(hButton);
        EXPECT_EQ(pushed.At(0, 0), crDark) << "pushed frame";
        EXPECT_EQ(pushed.At(4 + 2 + 1, yIcon + 1 + 0), RGB(0, 200, 0)) << "icon moved one pixel";
        EXPECT_TRUE(klvtest::SaveScreenshot(L"simple_controls.png", hDlg));
        DialogDriver::PressButton(hDlg, IDOK);
    });
    DestroyIcon(hIcon);
}
