/*
 * Tests the ink meter from two sides: commands are sent and the state the control keeps is read
 * back, and its window is captured and single pixels are compared with points computed from the
 * tank's geometry. Each test runs a modeless dialog through RunDriven, changes or reads the
 * control inside OnUiThread, and ends by pressing IDOK, which closes the dialog. The tank's pixel
 * tests go through ShowTank, which sends the set-up before the level. Some expected colours depend
 * on the display's depth, as palette displays replace gradients and greys.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "ControlsTestSupport.h"
#include "InkMeterControl.h"
#include "InkMeterState.h"
#include "Screenshot.h"
#include "TestResIds.h"

using klvtest::Capture;
using klvtest::DialogDriver;

namespace {

// SendMessageW returns only after the meter has handled the command, so its effect on the state
// can be checked on the very next line.
LRESULT Command(HWND hMeter, int iCode, const InkMeterData* pData) {
    return SendMessageW(hMeter, WM_USER, iCode, reinterpret_cast<LPARAM>(pData));
}

// The id that a click reports travels in iOption2; with the default of -1 a click reports nothing.
InkMeterData TankSetup(int iType, int iSlot, int iCommandId = -1) {
    InkMeterData data{};
    data.iType = iType;
    data.iSlot = iSlot;
    data.iOption2 = iCommandId;
    return data;
}

InkMeterData Levels(int iSlot, int iLevel) {
    InkMeterData data{};
    data.SetLevel(iSlot, iLevel);
    return data;
}

// The tank's corners for a client area of W x H, as the meter lays them out.
struct TankPoints {
    double C, D, I, cb, sb, ca, sa;
    TankPoints(int W, int H) {
        const double a = std::numbers::pi / 3, b = std::numbers::pi / 8;
        ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
        C = 4.0 * (W - 1) / (4 * cb + sa);
        D = C / 4;
        I = (H - 1) - D * ca - C * sb;
    }
    // A point on the front face: u across its width (0 to 1), at height v of the body (0 to 1).
    POINT Front(int H, double u, double v) const {
        // The face starts D * sa from the left and its bottom edge rises to the right, so u moves
        // the point up as well as across. With W = H = 101, Front(H, 0.5, 0.6) gives x = 19 + 40.5
        // and y = 101 - 16.8 - 33.3, cut to (59, 50).
        return {static_cast<LONG>(D * sa + u * C * cb), static_cast<LONG>(H - u * C * sb - v * I)};
    }
};

// The colour a solid fill of cr shows on this display (the nearest palette colour at 8 bits).
// A grey pen as the display shows it: the nearest static colour on palette displays.
COLORREF PenGrey(int iDepth) { return iDepth > 8 ? RGB(0x9B, 0x9B, 0x9B) : RGB(0xA0, 0xA0, 0xA4); }

// Equal channels also include black and white, so this tells uncoloured from coloured and says
// nothing of brightness.
bool IsGrey(COLORREF cr) { return GetRValue(cr) == GetGValue(cr) && GetGValue(cr) == GetBValue(cr); }

// Red may rise to 150 to admit the gradient's lighter tints; white, with red at 255, still fails.
bool IsCyanish(COLORREF cr) { return GetGValue(cr) == 0xFF && GetBValue(cr) == 0xFF && GetRValue(cr) <= 150; }

}  // namespace

// ---- command table ----

using InkMeterCommands = ControlsTest;

// The steps build on each other: each check reads what the earlier commands left in the same
// meter, so reordering them changes the expected values.
TEST_F(InkMeterCommands, CommandsClampLevelsAndIgnoreSlotsOutsideTheLevels) {
    TestDialog dlg(IDD_INK_METERS, false);
    RunDriven(dlg, [&](DialogDriver& d, HWND hDlg) {
        HWND hTank = GetDlgItem(hDlg, IDC_TANK);
        d.OnUiThread([&] {
            const InkMeterState* st = GetInkMeterState(hTank);
            // A failed ASSERT leaves only this inner function; the driver function goes on to
            // press IDOK and the dialog still closes.
            ASSERT_NE(st, nullptr);
            EXPECT_EQ(st->iCommandId, -1);
            EXPECT_EQ(st->bShown, 1);
            EXPECT_EQ(st->crBackground, RGB(0x00, 0x80, 0x80));

            InkMeterData level{};
            // The assignment refills one named record and yields it as an lvalue, whose address
            // can be passed; the temporary that Levels returns has no address to take.
            Command(hTank, INKCMD_TANK_LEVEL, &(level = Levels(3, 50)));
            EXPECT_EQ(st->iLastCommand, 0) << "a level before the set-up has no slot: ignored";

            InkMeterData setup = TankSetup(2, 3, 311);
            setup.hModule = Res();
            Command(hTank, INKCMD_TANK_SETUP, &setup);
            EXPECT_EQ(st->iLastCommand, INKCMD_TANK_SETUP);
            EXPECT_EQ(st->iSlot, 3);
            EXPECT_EQ(st->hModule, Res());
            EXPECT_EQ(st->iCommandId, 311);

            struct {
                int iLevel, iStored;
            } clampCases[] = {{60, 60}, {150, 100}, {-5, 0}, {100, 100}, {0, 0}};
            for (auto c : clampCases) {
                Command(hTank, INKCMD_TANK_LEVEL, &(level = Levels(3, c.iLevel)));
                EXPECT_EQ(st->Level(3), c.iStored) << c.iLevel;
            }
            // The last clamp case left level 0, so reading 1 shows that this command writes a
            // level of its own. It needs no record, unlike the level command, which is ignored
            // when given null.
            Command(hTank, INKCMD_TANK_EMPTY, nullptr);
            EXPECT_EQ(st->Level(3), 1);
            level = Levels(3, 23);
            level.iOption1 = 0;
            Command(hTank, INKCMD_TANK_LOW, &level);
            EXPECT_EQ(st->Level(3), 23);
            EXPECT_EQ(st->bShowPercent, 0);
            level.iOption1 = 1;
            level.iOption2 = 1;
            // The option words change meaning with the command: iOption1 was the percent display
            // for the low command, and here it switches the mark on while iOption2 picks its
            // variant.
            Command(hTank, INKCMD_TANK_MARK, &level);
            EXPECT_EQ(st->bMarkOn, 1);
            EXPECT_EQ(st->iMarkVariant, 1);

            // Type or slot outside levels 1 to 12, or no record: the command is ignored.
            InkMeterData bad = TankSetup(2, 13);
            // A refused command is not recorded, so iLastCommand still naming the mark command is
            // the evidence that this one went no further.
            Command(hTank, INKCMD_TANK_SETUP, &bad);
            EXPECT_EQ(st->iSlot, 3);
            EXPECT_EQ(st->iLastCommand, INKCMD_TANK_MARK);
            bad = TankSetup(0, 0);
            // One check after three refusals is enough: had any been accepted, iLastCommand would
            // have moved off the mark command and nothing here would set it back.
            Command(hTank, INKCMD_CAPACITY_SETUP, &bad);
            bad.iType = 40;
            Command(hTank, INKCMD_COLORBAR_SETUP, &bad);
            Command(hTank, INKCMD_TANK_LEVEL, nullptr);
            EXPECT_EQ(st->iLastCommand, INKCMD_TANK_MARK);

            Command(hTank, 99, nullptr);  // unknown: only recorded
            EXPECT_EQ(st->iLastCommand, 99);

            InkMeterData back{};
            // The background command carries its colour in iType, the field that holds the type in
            // a set-up.
            back.iType = static_cast<int>(RGB(0xFF, 0xFF, 0xFF));
            Command(hTank, INKCMD_BACKGROUND, &back);
            EXPECT_EQ(st->bBackgroundSet, 1);
            EXPECT_EQ(st->crBackground, RGB(0xFF, 0xFF, 0xFF));

            EnableWindow(hTank, FALSE);
            EXPECT_EQ(st->bShown, 0);
            for (int n = 1; n <= 12; ++n) EXPECT_EQ(st->Level(n), 0);
            // The window is still disabled here, yet SendMessageW reaches it, so bShown returns to
            // 1 without EnableWindow being called again.
            Command(hTank, INKCMD_LIGHT_GREY, nullptr);
            EXPECT_EQ(st->bShown, 1) << "every command shows the meter again";
        });
        DialogDriver::PressButton(hDlg, IDOK);
    });
}

TEST_F(InkMeterCommands, CartridgeCommandsStayInsideTheLevels) {
    TestDialog dlg(IDD_INK_METERS, false);
    RunDriven(dlg, [&](DialogDriver& d, HWND hDlg) {
        HWND hBar = GetDlgItem(hDlg, IDC_CARTRIDGE);
        d.OnUiThread([&] {
            const InkMeterState* st = GetInkMeterState(hBar);
            InkMeterData data{};
            data.iType = 7;
            data.SetBarModule(Res());
            Command(hBar, INKCMD_CARTRIDGE_SETUP, &data);
            EXPECT_EQ(st->hModule, Res());
            // Slots 1 to 12 get 10 to 120, so each value names its slot: a level stored in the
            // wrong place would show at once.
            for (int n = 1; n <= 12; ++n) data.SetLevel(n, 10 * n);
            Command(hBar, INKCMD_CARTRIDGE_LEVELS, &data);
            EXPECT_EQ(st->Level(7), 70) << "type 7: levels 2 to 7";
            EXPECT_EQ(st->Level(8), 0);
            Command(hBar, INKCMD_CARTRIDGE_LOW, &data);
            // The record still holds 20 for slot 2, so the 5 comes from the low command itself.
            EXPECT_EQ(st->Level(2), 5);
            // A huge cartridge type draws no more stripes than the table has.
            data.iType = 1000;
            Command(hBar, INKCMD_CARTRIDGE_SETUP, &data);
            Command(hBar, INKCMD_CARTRIDGE_EMPTY, nullptr);
            UpdateWindow(hDlg);
            // There is no value to compare here; the point is to paint while type 1000 is set, and
            // RDW_UPDATENOW makes that happen before the call returns.
            RedrawWindow(hBar, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        });
        DialogDriver::PressButton(hDlg, IDOK);
    });
}

TEST_F(InkMeterCommands, ClickSendsTheCommandIdUnlessMinusOne) {
    TestDialog dlg(IDD_INK_METERS, false);
    RunDriven(dlg, [&](DialogDriver& d, HWND hDlg) {
        HWND hTank = GetDlgItem(hDlg, IDC_TANK);
        // A new meter has command id -1, so this click must leave the list empty; the same click
        // after the set-up with 311 must add one entry.
        DialogDriver::Click(hTank, 5, 5);
        d.Flush();
        EXPECT_TRUE(dlg.Notifications().empty());
        d.OnUiThread([&] {
            InkMeterData setup = TankSetup(2, 1, 311);
            Command(hTank, INKCMD_TANK_SETUP, &setup);
        });
        DialogDriver::Click(hTank, 5, 5);
        d.Flush();
        auto notes = dlg.Notifications();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].uMsg, static_cast<UINT>(WM_COMMAND));
        // The message is shaped like a button click: id 311 in the low word, 0 (BN_CLICKED) in the
        // high word and the meter's window in lParam. TestDialog records it because 311 is neither
        // IDOK nor IDCANCEL.
        EXPECT_EQ(notes[0].wParam, MAKEWPARAM(311, 0));
        EXPECT_EQ(notes[0].lParam, reinterpret_cast<LPARAM>(hTank));
        DialogDriver::PressButton(hDlg, IDOK);
    });
}

// ---- pixels of the tank ----

class InkTank : public ControlsTest {
protected:
    // A dialog colour that palette displays show undithered.
    static constexpr COLORREF DIALOG_COLOR = RGB(0, 0x80, 0);
    void SetUp() override {
        ControlsTest::SetUp();
        // When the run names a depth, the screen must have it; otherwise the pixel tests would
        // take the branch of another depth and pass without testing the intended one.
        if (ExpectedDepth()) {
            ASSERT_EQ(ScreenDepth(), ExpectedDepth());
        }
    }
    // The depth is part of the name, so runs at different depths keep separate pictures: the state
    // "low" at 32 bits becomes inkmeter_low_32bit.png.
    static std::wstring Shot(const wchar_t* pszState) {
        return std::wstring(L"inkmeter_") + pszState + L"_" + std::to_wstring(ScreenDepth()) + L"bit.png";
    }
    // Sets up the tank control with type, slot 1 and a level, then captures it.
    static Capture ShowTank(DialogDriver& d, HWND hTank, int iType, int iLevel, int iLevelCommand = INKCMD_TANK_LEVEL,
                            const InkMeterData* pBackground = nullptr, int iOption2 = 0) {
        d.OnUiThread([&] {
            InkMeterData setup = TankSetup(iType, 1);
            setup.hModule = Res();
            // The set-up has to come first because it selects slot 1; a level sent to a meter
            // without a slot is ignored.
            Command(hTank, INKCMD_TANK_SETUP, &setup);
            if (pBackground) Command(hTank, INKCMD_BACKGROUND, pBackground);
            InkMeterData level = Levels(1, iLevel);
            // Set for whichever level command follows: the low command reads it as showing the
            // percentage, the mark command as switching the mark on.
            level.iOption1 = 1;
            level.iOption2 = iOption2;
            Command(hTank, iLevelCommand, &level);
        });
        return d.CaptureWindow(hTank);
    }
};

TEST_F(InkTank, CyanTankAtSixtyPercent) {
    TestDialog dlg(IDD_INK_METERS, false);
    dlg.crDialog = DIALOG_COLOR;
    RunDriven(dlg, [&](DialogDriver& d, HWND hDlg) {
        HWND hTank = GetDlgItem(hDlg, IDC_TANK);
        const COLORREF crDialog = DIALOG_COLOR;
        Capture cap = ShowTank(d, hTank, 2, 60);
        ASSERT_FALSE(cap.Empty());
        const int W = cap.Width(), H = cap.Height();
        const TankPoints t(W, H);
        // Below the liquid line: cyan (a gradient towards the light tint, flat on palette displays).
        const POINT ink1 = t.Front(H, 0.5, 0.3), ink2 = t.Front(H, 0.3, 0.5);
        // Both points lie under the liquid line at 0.6, at heights 0.3 and 0.5. Two different
        // cyans there prove a gradient, while two exact cyans prove a flat fill.
        if (ScreenDepth() <= 8) {
            EXPECT_EQ(cap.At(ink1.x, ink1.y), RGB(0, 0xFF, 0xFF));
            EXPECT_EQ(cap.At(ink2.x, ink2.y), RGB(0, 0xFF, 0xFF)) << "flat fill on palette displays";
        } else {
            EXPECT_TRUE(IsCyanish(cap.At(ink1.x, ink1.y))) << std::hex << cap.At(ink1.x, ink1.y);
            EXPECT_TRUE(IsCyanish(cap.At(ink2.x, ink2.y))) << std::hex << cap.At(ink2.x, ink2.y);
            EXPECT_NE(cap.At(ink1.x, ink1.y), cap.At(ink2.x, ink2.y)) << "a gradient";
        }
        // Above it: the white body; on it: the grey liquid line.
        // (Just above the front's liquid line lies the liquid's surface, seen from above.)
        const POINT body = t.Front(H, 0.5, 0.95), line = t.Front(H, 0.5, 0.6);
        EXPECT_EQ(cap.At(body.x, body.y), RGB(0xFF, 0xFF, 0xFF));
        EXPECT_TRUE(cap.Near(line.x, line.y, PenGrey(ScreenDepth()), 2))
            << "liquid line at 60 % of the body: " << std::hex << cap.At(line.x, line.y - 1) << " "
            << cap.At(line.x, line.y) << " " << cap.At(line.x, line.y + 1) << " expected " << PenGrey(ScreenDepth());
        // Transparent corners: the dialog shows through.
        EXPECT_EQ(cap.At(W - 1, 0), crDialog);
        // The front face begins at x = D * sa, about 19 for a width of 101, so the first column of
        // the bottom row lies outside the tank.
        EXPECT_EQ(cap.At(0, H - 1), crDialog);
        EXPECT_TRUE(klvtest::SaveScreenshot(Shot(L"cyan60"), hDlg));
        DialogDriver::PressButton(hDlg, IDOK);
    });
}

TEST_F(InkTank, BackgroundCommandMakesTheMeterOpaque) {
    TestDialog dlg(IDD_INK_METERS, false);
    RunDriven(dlg, [&](DialogDriver& d, HWND hDlg) {
        InkMeterData back{};
        back.iType = static_cast<int>(RGB(0xFF, 0xFF, 0xFF));
        Capture cap = ShowTank(d, GetDlgItem(hDlg, IDC_TANK), 3, 40, INKCMD_TANK_LEVEL, &back);
        // These are the two corners through which the dialog shows in the cyan test; with a
        // background colour set they must take that colour instead.
        EXPECT_EQ(cap.At(cap.Width() - 1, 0), RGB(0xFF, 0xFF, 0xFF));
        EXPECT_EQ(cap.At(0, cap.Height() - 1), RGB(0xFF, 0xFF, 0xFF));
        DialogDriver::PressButton(hDlg, IDOK);
    });
}

TEST_F(InkTank, BlackInkHasWhiteInnerEdges) {
    TestDialog dlg(IDD_INK_METERS, false);
    RunDriven(dlg, [&](DialogDriver& d, HWND hDlg) {
        Capture cap = ShowTank(d, GetDlgItem(hDlg, IDC_TANK), 1, 100);
        const int H = cap.Height();
        const TankPoints t(cap.Width(), H);
        // The edge Q'-Q runs down the front face's left side, drawn white over the ink.
        const POINT edge = t.Front(H, 0.0, 0.5);
        EXPECT_TRUE(cap.Near(edge.x, edge.y, RGB(0xFF, 0xFF, 0xFF)));
        const POINT ink = t.Front(H, 0.5, 0.3);
        // At level 100 this point is under ink, so a colour other than white shows that the white
        // found at the edge is a line and not the fill.
        EXPECT_NE(cap.At(ink.x, ink.y), RGB(0xFF, 0xFF, 0xFF));
        EXPECT_TRUE(klvtest::SaveScreenshot(Shot(L"black100"), hDlg));
        DialogDriver::PressButton(hDlg, IDOK);
    });
}

// Whether the mark's colour fills a corner of its square (32 pixels at the lower right): the
// round mask leaves the corners to the tank below.
bool MarkCornersShow(const Capture& cap, COLORREF cr) {
    const int W = cap.Width(), H = cap.Height();
    // For W = 100 the columns tested are 68 and 99, the outermost of the square. One match gives
    // true, so false means that all four corners are clear of the mark.
    return cap.At(W - 32, H - 32) == cr || cap.At(W - 1, H - 32) == cr || cap.At(W - 32, H - 1) == cr ||
           cap.At(W - 1, H - 1) == cr;
}

TEST_F(InkTank, LowAndEmptyMarksSitAtTheLowerRight) {
    TestDialog dlg(IDD_INK_METERS, false);
    RunDriven(dlg, [&](DialogDriver& d, HWND hDlg) {
        HWND hTank = GetDlgItem(hDlg, IDC_TANK);
        // Cyan ink: a yellow or red tank below would hide whether the corners show the mark.
        Capture low = ShowTank(d, hTank, 2, 10, INKCMD_TANK_LOW);
        const int W = low.Width(), H = low.Height();
        // A narrower capture would put the column W - 32, which MarkCornersShow reads, left of the
        // picture.
        ASSERT_GE(W, 32);
        // The largest mark (32 pixels) fits: a yellow disc in a square at the lower right.
        EXPECT_EQ(low.At(W - 16, H - 16), RGB(0xFF, 0xFF, 0x00));
        EXPECT_FALSE(MarkCornersShow(low, RGB(0xFF, 0xFF, 0x00))) << "the round mask is not applied";
        EXPECT_TRUE(klvtest::SaveScreenshot(Shot(L"low"), hDlg));
        Capture empty = ShowTank(d, hTank, 2, 10, INKCMD_TANK_EMPTY);
        EXPECT_EQ(empty.At(W - 16, H - 16), RGB(0xFF, 0x00, 0x00));
        EXPECT_FALSE(MarkCornersShow(empty, RGB(0xFF, 0x00, 0x00))) << "the round mask is not applied";
        EXPECT_TRUE(klvtest::SaveScreenshot(Shot(L"empty"), hDlg));
        // ShowTank sent level 10 with the empty command, so the 1 shows that the command overrides
        // the record's level.
        d.OnUiThread([&] { EXPECT_EQ(GetInkMeterState(hTank)->Level(1), 1) << "empty shows 1 %"; });
        DialogDriver::PressButton(hDlg, IDOK);
    });
}

TEST_F(InkTank, StripedTankWithMarkAndDisabledMeter) {
    TestDialog dlg(IDD_INK_METERS, false);
    dlg.crDialog = DIALOG_COLOR;
    RunDriven(dlg, [&](DialogDriver& d, HWND hDlg) {
        HWND hTank = GetDlgItem(hDlg, IDC_TANK);
        const COLORREF crDialog = DIALOG_COLOR;
        Capture striped = ShowTank(d, hTank, 2, 50, INKCMD_TANK_MARK, nullptr, 1);  // option words (1, 1)
        const TankPoints t(striped.Width(), striped.Height());
        const POINT body = t.Front(striped.Height(), 0.5, 0.95);
        if (ScreenDepth() > 8)
            EXPECT_EQ(striped.At(body.x, body.y), RGB(0xC8, 0xC8, 0xC8)) << "grey body";
        else
            EXPECT_TRUE(IsGrey(striped.At(body.x, body.y))) << "grey body (dithered at 8 bits)";
        EXPECT_EQ(striped.At(striped.Width() - 16, striped.Height() - 16), RGB(0xFF, 0, 0)) << "empty mark";
        EXPECT_TRUE(klvtest::SaveScreenshot(Shot(L"striped"), hDlg));
        d.OnUiThread([&] { EnableWindow(hTank, FALSE); });
        Capture off = d.CaptureWindow(hTank);
        // At height 0.2 this point was under the ink of the 50 % level before the meter was
        // disabled, so grey here means the ink has gone.
        const POINT low = t.Front(off.Height(), 0.5, 0.2);
        EXPECT_FALSE(IsCyanish(off.At(low.x, low.y))) << "no ink while disabled";
        EXPECT_TRUE(IsGrey(off.At(low.x, low.y)));
        EXPECT_EQ(off.At(off.Width() - 1, 0), crDialog);
        DialogDriver::PressButton(hDlg, IDOK);
    });
}

TEST_F(InkTank, CartridgeBarOfFiveStripesHasFourDivisionMarks) {
    TestDialog dlg(IDD_INK_METERS, false);
    RunDriven(dlg, [&](DialogDriver& d, HWND hDlg) {
        HWND hBar = GetDlgItem(hDlg, IDC_CARTRIDGE);
        d.OnUiThread([&] {
            InkMeterData data{};
            // A cartridge of type n uses levels 2 to n, so type 6 gives five stripes and four
            // borders between them.
            data.iType = 6;
            Command(hBar, INKCMD_CARTRIDGE_SETUP, &data);
        });
        Capture cap = d.CaptureWindow(hBar);
        RECT R{0, 0, cap.Width(), cap.Height()};
        // Repeats the bar's layout to find its front width b. For a 200 x 60 capture dd = min(29,
        // 7) = 7, left = 5, right = 198, b = 187 and bottom = 57.
        const int dd = std::min(R.right / 7 + 1, R.bottom / 10 + 1);
        const int left = R.left + 5, right = R.right - 2, b = right - left - dd + 1, bottom = R.bottom - 3;
        const COLORREF crPen = GetSysColor(COLOR_WINDOWTEXT);
        // Each stripe takes 20 % of b, so with b = 187 the marks stand at x = 42, 79, 117 and 154,
        // in the row two below bottom. The check after the loop looks at 10 %, x = 23, in the
        // middle of the first stripe.
        for (int k = 1; k <= 4; ++k)
            EXPECT_TRUE(cap.Near(left + k * 20 * b / 100, bottom + 2, crPen, 0)) << "mark " << k;
        EXPECT_FALSE(cap.Near(left + 10 * b / 100, bottom + 2, crPen, 0)) << "no mark inside a stripe";
        EXPECT_TRUE(klvtest::SaveScreenshot(Shot(L"cartridge"), hDlg));
        DialogDriver::PressButton(hDlg, IDOK);
    });
}
