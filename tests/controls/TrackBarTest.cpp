/*
 * Checks the slider in two layers. The geometry tests run the position-to-pixel arithmetic on
 * plain numbers; the window tests then send commands, keys and mouse input to sliders in a dialog
 * and compare positions, pixels and the notifications the dialog recorded. The window tests use
 * the same geometry class to find where the thumb should be, so an error there can show in both
 * layers. Commands mostly run through OnUiThread, while simulated input is followed by a Flush
 * before its results are read. Notifications from the set-up are cleared first where they are
 * counted.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <climits>

#include "ControlClasses.h"
#include "ControlsTestSupport.h"
#include "TestResIds.h"
#include "TrackBarControl.h"
#include "TrackBarGeometry.h"

using klvtest::Capture;
using klvtest::DialogDriver;

namespace {

// Atomic because the timer callback raises it on the dialog's thread while the waiting function
// reads it from the driver's.
std::atomic<int> g_iTicks{0};
void CALLBACK CountTick(HWND, UINT, UINT_PTR, DWORD) { ++g_iTicks; }

// Waits until a timer of the key repeat's period (100 ms) has fired iPeriods times on the
// dialog's thread: a repeat still running there would have stepped as often.
bool WaitForRepeatPeriods(DialogDriver& d, int iPeriods) {
    // Reset before the timer exists, so that no tick of the new timer is lost.
    g_iTicks = 0;
    UINT_PTR uTimer = 0;
    // A timer without a window belongs to the thread that sets it, and its callback runs from that
    // thread's message loop. Setting it there measures the loop a key repeat would depend on, and
    // the matching KillTimer has to run on the same thread with the id returned here.
    d.OnUiThread([&] { uTimer = SetTimer(nullptr, 0, 100, CountTick); });
    const bool bTicked = PumpUntil([&] { return g_iTicks >= iPeriods; });
    d.OnUiThread([&] { KillTimer(nullptr, uTimer); });
    // False if the ticks did not come in time or the flush failed, so a caller can't take a
    // stalled dialog for a repeat that has stopped.
    return bTicked && d.Flush();
}

}  // namespace

// ---- position to pixel ----

struct GeometryCase {
    // n is the highest position and L the track's length in pixels; the four members after them
    // are what Compute should produce from the two.
    int n, L;
    int iScale, bCompressed, iInterval1, iLeftover;
    int p, x;  // one probe: x(p)
};

class TrackBarGeometryTable : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(TrackBarGeometryTable, MapsPositionsToPixels) {
    const GeometryCase& c = GetParam();
    TrackBarGeometry g;
    g.Compute(c.n, c.L);
    EXPECT_EQ(g.iScale, c.iScale);
    EXPECT_EQ(g.bCompressed, c.bCompressed);
    EXPECT_EQ(g.iInterval1, c.iInterval1);
    EXPECT_EQ(g.iLeftover, c.iLeftover);
    EXPECT_EQ(g.PixelOffset(c.p), c.x);
}

// With 30 positions on 100 pixels the scale is 3 and the remainder 10 is spread as one pixel every
// 30 / 10 = 3 positions: x(30) = 90 + 10 and x(3) = 9 + 1. When compressed, 250 positions at 3 to
// a pixel give 83, so 17 pixels are missing and one is added every 250 / 17 = 14 positions: x(250)
// = 83 + 17 = 100 and x(125) = 41 + 8 = 49.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrackBarGeometryTable,
    ::testing::Values(GeometryCase{30, 100, 3, 0, 3, 0, 30, 100},  // remainder 10: a pixel every 3 positions
                      GeometryCase{30, 100, 3, 0, 3, 0, 3, 10},
                      GeometryCase{50, 100, 2, 0, 0, 0, 50, 100},     // divides evenly: nothing to spread
                      GeometryCase{99, 100, 1, 0, 0, 1, 99, 99},      // remainder 1 is left over
                      GeometryCase{250, 100, 3, 1, 14, 0, 250, 100},  // compressed: 3 positions a pixel
                      GeometryCase{250, 100, 3, 1, 14, 0, 125, 41 + 8},
                      GeometryCase{1000, 0, 0, 0, 0, 0, 700, 0},  // no room: all at the left margin
                      GeometryCase{1000, -25, 0, 0, 0, 0, 1000, 0}));

// The loops cover tracks both longer and shorter than the range. For each pair the last position
// plus the leftover must reach the track's end exactly, and no position may lie left of the one
// before it. The assertions are fatal, so a broken formula reports its first bad pair instead of
// thousands.
TEST(TrackBarGeometry, EveryLayoutFillsTheTrackAndGrows) {
    for (int n = 1; n <= 120; ++n) {
        for (int L = 1; L <= 260; ++L) {
            TrackBarGeometry g;
            g.Compute(n, L);
            ASSERT_EQ(g.PixelOffset(n) + g.iLeftover, L) << "n " << n << " L " << L;
            for (int p = 1; p <= n; ++p) ASSERT_GE(g.PixelOffset(p), g.PixelOffset(p - 1)) << n << " " << L << " " << p;
        }
    }
}

TEST(TrackBarGeometry, NearestPositionToAPixel) {
    TrackBarGeometry g;
    g.Compute(10, 100);  // 10 pixels a position
    // Pixels outside the track are limited to the end positions. Inside, the nearer one wins: 14
    // is 4 away from position 1 at pixel 10 and 6 away from position 2 at pixel 20.
    EXPECT_EQ(g.NearestPosition(-5), 0);
    EXPECT_EQ(g.NearestPosition(0), 0);
    EXPECT_EQ(g.NearestPosition(14), 1);
    EXPECT_EQ(g.NearestPosition(15), 2);  // a tie goes to the higher position
    EXPECT_EQ(g.NearestPosition(16), 2);
    EXPECT_EQ(g.NearestPosition(100), 10);
    EXPECT_EQ(g.NearestPosition(101), 10);
    TrackBarGeometry none;
    // Without a track length there is nothing to divide by: pixel 0 gives the first position and a
    // pixel beyond it the last.
    none.Compute(50, 0);
    EXPECT_EQ(none.NearestPosition(0), 0);
    EXPECT_EQ(none.NearestPosition(30), 50);
}

// ---- the control in a dialog ----

class TrackBarWindow : public ControlsTest {
protected:
    // The control takes its commands as WM_USER, with the code in wParam and the value in lParam;
    // the result of SendMessageW is the command's answer.
    static LRESULT Cmd(HWND hTrack, int iCode, LPARAM lValue) { return SendMessageW(hTrack, WM_USER, iCode, lValue); }
    // Large set: left margin 12, thumb width 14, right margin 10, track y 10.
    static int ThumbX(HWND hTrack, int iPos, int iMax) {
        RECT rc;
        GetClientRect(hTrack, &rc);
        TrackBarGeometry g;
        // A client width of 124 leaves a track of 100 pixels, so the thumb runs from x 12 at
        // position 0 to x 112 at iMax. The range is taken to start at 0, so iPos must not include
        // a minimum.
        g.Compute(iMax, rc.right - 14 - 10);
        return 12 + g.PixelOffset(iPos);
    }
    void SetUp() override {
        ControlsTest::SetUp();
        if (ExpectedDepth()) {
            ASSERT_EQ(ScreenDepth(), ExpectedDepth());
        }
    }
};

TEST_F(TrackBarWindow, RangeCommandsOffsetAndOrderTheRange) {
    TestDialog dlg(IDD_TRACK_BARS, false);
    RunDriven(dlg, [](DialogDriver& d, HWND hDlg) {
        HWND hTrack = GetDlgItem(hDlg, IDC_TRACK_LARGE);
        d.OnUiThread([&] {
            // The minimum is in the low word and the maximum in the high word, which limits this
            // command to 16 bits each. TBC_SETMAXIMUM takes the whole value and is used for larger
            // ones.
            Cmd(hTrack, TBC_SETRANGE, MAKELPARAM(100, 200));
            EXPECT_EQ(Cmd(hTrack, TBC_GETMAXIMUM, 0), 200);
            Cmd(hTrack, TBC_SETPOS, 150);
            EXPECT_EQ(Cmd(hTrack, TBC_GETPOS, 0), 150);
            Cmd(hTrack, TBC_SETPOS, 250);  // outside: internal position 0
            EXPECT_EQ(Cmd(hTrack, TBC_GETPOS, 0), 100);
            // The answer tells whether the position was in the range: 150 lies in 100 to 200, 99
            // just below it.
            EXPECT_EQ(Cmd(hTrack, TBC_SETMARKEDTICK, 150), 1);
            EXPECT_EQ(Cmd(hTrack, TBC_SETMARKEDTICK, 99), 0);

            Cmd(hTrack, TBC_SETRANGE, MAKELPARAM(60, 20));  // inverted: ordered to 20..60
            EXPECT_EQ(Cmd(hTrack, TBC_GETMAXIMUM, 0), 60);
            Cmd(hTrack, TBC_SETPOS, 20);
            EXPECT_EQ(Cmd(hTrack, TBC_GETPOS, 0), 20);

            Cmd(hTrack, TBC_SETRANGE, MAKELPARAM(7, 7));  // empty: 0 to 1
            EXPECT_EQ(Cmd(hTrack, TBC_GETMAXIMUM, 0), 1);
            Cmd(hTrack, TBC_SETMAXIMUM, 40);
            EXPECT_EQ(Cmd(hTrack, TBC_GETMAXIMUM, 0), 40);

            Cmd(hTrack, TBC_SETTICKS, 1);
            Cmd(hTrack, TBC_SETTICKFREQ, 0);  // ignored
            Cmd(hTrack, TBC_SETTICKFREQ, -3);
            // Paints before it returns, with ticks switched on, so a tick frequency of 0 or below
            // that had been accepted would have its effect on the drawing here.
            RedrawWindow(hDlg, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        });
        DialogDriver::PressButton(hDlg, IDOK);
    });
}

TEST_F(TrackBarWindow, ThumbIsDrawnAtThePositionsPixel) {
    TestDialog dlg(IDD_TRACK_BARS, false);
    const COLORREF crDialog = RGB(0, 0x80, 0);  // shown undithered on palette displays too
    dlg.crDialog = crDialog;
    RunDriven(dlg, [&](DialogDriver& d, HWND hDlg) {
        HWND hTrack = GetDlgItem(hDlg, IDC_TRACK_LARGE);
        const COLORREF crText = GetSysColor(COLOR_WINDOWTEXT);
        // Both ends and a position between them, so that the margins and the scaling are each put
        // to the test.
        for (int iPos : {0, 13, 30}) {
            d.OnUiThread([&] {
                Cmd(hTrack, TBC_SETRANGE, MAKELPARAM(0, 30));
                Cmd(hTrack, TBC_SETPOS, iPos);
            });
            Capture cap = d.CaptureWindow(hTrack);
            ASSERT_FALSE(cap.Empty());
            const int x = ThumbX(hTrack, iPos, 30);
            EXPECT_TRUE(cap.Near(x, 10 + 12, crText)) << "tip of the thumb at position " << iPos;
            // Twenty pixels to the right is more than the thumb's width of 14, so the text colour
            // at x cannot come from a wider shape or a filled row.
            EXPECT_FALSE(cap.Near(x + 20, 10 + 12, crText, 0)) << "nothing beside the thumb";
            // No background of its own: the dialog shows through.
            EXPECT_EQ(cap.At(cap.Width() - 1, cap.Height() - 1), crDialog);
        }
        DialogDriver::PressButton(hDlg, IDOK);
    });
}

TEST_F(TrackBarWindow, HostileGeometriesNeitherHangNorCrash) {
    TestDialog dlg(IDD_TRACK_BARS, false);
    HWND hNarrow = nullptr;
    dlg.onInit = [&](HWND hDlg) {
        // Twelve pixels wide, the control has a track length of 12 - 14 - 10 = -12, so each
        // position falls on the same pixel.
        hNarrow = CreateWindowExA(0, TRACK_BAR_CLASS, "", WS_CHILD | WS_VISIBLE, 10, 100, 12, 30, hDlg, nullptr, Res(),
                                  nullptr);
    };
    RunDriven(dlg, [&](DialogDriver& d, HWND hDlg) {
        ASSERT_NE(hNarrow, nullptr);
        d.OnUiThread([&] {
            Cmd(hNarrow, TBC_SETRANGE, MAKELPARAM(0, 1000));
            Cmd(hNarrow, TBC_SETPOS, 600);
            Cmd(hNarrow, TBC_SETTICKS, 1);
            Cmd(hNarrow, TBC_SETTICKFREQ, 0);
            UpdateWindow(hNarrow);
            // The position has to be kept as a number: read back from the thumb's pixel, 600 could
            // not be told from any other.
            EXPECT_EQ(Cmd(hNarrow, TBC_GETPOS, 0), 600);
            Cmd(hNarrow, TBC_STEP, 1);
            EXPECT_EQ(Cmd(hNarrow, TBC_GETPOS, 0), 601);
            // A huge range with a tick at every position still paints at once.
            HWND hLarge = GetDlgItem(hDlg, IDC_TRACK_LARGE);
            Cmd(hLarge, TBC_SETMAXIMUM, 0x7FFFFFFF);
            Cmd(hLarge, TBC_SETTICKS, 1);
            // The difference of two unsigned tick counts stays right when the counter wraps.
            const DWORD dwStart = GetTickCount();
            RedrawWindow(hLarge, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            EXPECT_LT(GetTickCount() - dwStart, 1000u);
            EXPECT_EQ(Cmd(hLarge, TBC_GETMAXIMUM, 0), 0x7FFFFFFF);
            Cmd(hLarge, TBC_SETRANGE, MAKELPARAM(10, 20));
            // The minimum is 10 at this point, so ordering gives INT_MIN to 10, a span of
            // 2147483658, which is 11 more than an int can hold.
            Cmd(hLarge, TBC_SETMAXIMUM, INT_MIN);  // ordered; the span is limited, no overflow
            EXPECT_EQ(Cmd(hLarge, TBC_GETPOS, 0), INT_MIN);
        });
        // A drag on a track without length: pixels have to be turned into positions where there is
        // no scale to divide by.
        DialogDriver::MouseDown(hNarrow, 6, 10);
        DialogDriver::MouseMove(hNarrow, 11, 10);
        DialogDriver::MouseUp(hNarrow, 11, 10);
        d.Flush();
        DialogDriver::PressButton(hDlg, IDOK);
    });
}

TEST_F(TrackBarWindow, ArrowKeysStepRepeatAndKeepTheFocus) {
    TestDialog dlg(IDD_TRACK_BARS, false);
    RunDriven(dlg, [&](DialogDriver& d, HWND hDlg) {
        HWND hTrack = GetDlgItem(hDlg, IDC_TRACK_LARGE);
        d.OnUiThread([&] {
            Cmd(hTrack, TBC_SETRANGE, MAKELPARAM(0, 100));
            Cmd(hTrack, TBC_SETPOS, 50);
            SetFocus(hTrack);
        });
        dlg.ClearNotifications();
        // From 50 the three presses lead to 51, 50 and 49. Three notifications in total also show
        // that releasing a key sends none.
        DialogDriver::KeyDown(hTrack, VK_RIGHT);
        DialogDriver::KeyUp(hTrack, VK_RIGHT);
        DialogDriver::KeyDown(hTrack, VK_LEFT);
        DialogDriver::KeyUp(hTrack, VK_LEFT);
        DialogDriver::KeyDown(hTrack, VK_LEFT);
        DialogDriver::KeyUp(hTrack, VK_LEFT);
        d.Flush();
        auto notes = dlg.Notifications();
        ASSERT_EQ(notes.size(), 3u);
        // Style 0: w 0, l = position in the low word, the window's low word above it.
        EXPECT_EQ(notes[0].uMsg, static_cast<UINT>(WM_HSCROLL));
        EXPECT_EQ(notes[0].wParam, 0u);
        EXPECT_EQ(LOWORD(notes[0].lParam), 51);
        EXPECT_EQ(HIWORD(notes[0].lParam), LOWORD(reinterpret_cast<ULONG_PTR>(hTrack)));
        EXPECT_EQ(LOWORD(notes[2].lParam), 49);
        HWND hFocus = nullptr;
        d.OnUiThread([&] { hFocus = GetFocus(); });
        EXPECT_EQ(hFocus, hTrack) << "arrow keys leave the focus on the slider";

        // Held: one step at the press, then one every 100 ms from the first auto-repeat.
        dlg.ClearNotifications();
        // The first press comes without the repeat flag and must step once by itself; the later
        // call with true stands for the keyboard's auto-repeat, which starts the timed steps.
        DialogDriver::KeyDown(hTrack, VK_RIGHT);
        d.Flush();
        EXPECT_EQ(dlg.Notifications().size(), 1u) << "one step at the press";
        const DWORD dwStart = GetTickCount();
        DialogDriver::KeyDown(hTrack, VK_RIGHT, true);
        EXPECT_TRUE(PumpUntil([&] { return dlg.Notifications().size() >= 4; }, 3000)) << "repeats";
        // Four notifications are the first press and three timed steps, about 300 ms at 100 ms
        // each. The bound of 250 leaves room for a coarse clock.
        EXPECT_GE(GetTickCount() - dwStart, 250u) << "every 100 ms";
        DialogDriver::KeyUp(hTrack, VK_RIGHT);
        d.Flush();
        // Counted after the release has been flushed, so a step made just before it belongs to
        // nHeld and is not taken for a late repeat.
        const size_t nHeld = dlg.Notifications().size();
        EXPECT_TRUE(WaitForRepeatPeriods(d, 3));
        EXPECT_EQ(dlg.Notifications().size(), nHeld) << "the repeat stops with the key";
        DialogDriver::PressButton(hDlg, IDOK);
    });
}

// A message-filter hook installed before the dialog: it comes after the slider's hook in the
// chain and records the code and key of every key press passed on to it.
namespace {
// The hook adds to it on the dialog's thread, and it is cleared there too; the test compares it
// after that call has returned, so it has no lock.
std::vector<std::pair<int, WPARAM>> g_chainSeen;
HHOOK g_hChainRecorder = nullptr;

LRESULT CALLBACK RecordChain(int nCode, WPARAM wParam, LPARAM lParam) {
    // For a message-filter hook lParam points to the message. The recorder just looks at it and
    // returns the next hook's answer, so it does not change what the chain decides.
    const MSG* pMsg = reinterpret_cast<const MSG*>(lParam);
    if (pMsg && pMsg->message == WM_KEYDOWN) g_chainSeen.emplace_back(nCode, pMsg->wParam);
    return CallNextHookEx(g_hChainRecorder, nCode, wParam, lParam);
}
}  // namespace

TEST_F(TrackBarWindow, ArrowKeysArePassedDownTheHookChain) {
    // Bound to the test's own thread, on which the dialog's messages must be handled for the
    // recorder to see them. Windows calls the newest hook first, so installing this one after the
    // slider's would put it ahead in the chain.
    g_hChainRecorder = SetWindowsHookExW(WH_MSGFILTER, RecordChain, nullptr, GetCurrentThreadId());
    ASSERT_NE(g_hChainRecorder, nullptr);
    TestDialog dlg(IDD_TRACK_BARS, false);
    RunDriven(dlg, [&](DialogDriver& d, HWND hDlg) {
        HWND hTrack = GetDlgItem(hDlg, IDC_TRACK_LARGE);
        d.OnUiThread([&] {
            Cmd(hTrack, TBC_SETRANGE, MAKELPARAM(0, 100));
            Cmd(hTrack, TBC_SETPOS, 50);
            dlg.ClearNotifications();
            g_chainSeen.clear();
            for (WPARAM vk : {VK_RIGHT, VK_DOWN, VK_LEFT, VK_UP}) {
                // CallMsgFilterW runs the hook chain directly with this hand-made message, so no
                // real keyboard input is involved. The key release sent after it ends the hold
                // before the next arrow is tried.
                MSG msg{hTrack, WM_KEYDOWN, vk, 1, 0, {}};
                EXPECT_FALSE(CallMsgFilterW(&msg, MSGF_DIALOGBOX)) << "the chain's answer stands for key " << vk;
                SendMessageW(hTrack, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001));
            }
        });
        EXPECT_EQ(dlg.Notifications().size(), 4u) << "each arrow reached the slider once";
        const std::vector<std::pair<int, WPARAM>> expected = {
            {MSGF_DIALOGBOX, VK_RIGHT}, {MSGF_DIALOGBOX, VK_DOWN}, {-1, VK_LEFT}, {-1, VK_UP}};
        EXPECT_EQ(g_chainSeen, expected) << "left and up go on with -1, right and down with their code";
        DialogDriver::PressButton(hDlg, IDOK);
    });
    // Removed after the dialog has ended, so the recorder is in the chain for the dialog's whole
    // life and does not reach into later tests on this thread.
    UnhookWindowsHookEx(g_hChainRecorder);
    g_hChainRecorder = nullptr;
}

TEST_F(TrackBarWindow, MouseClicksPageAndDragsNotify) {
    TestDialog dlg(IDD_TRACK_BARS, false);
    RunDriven(dlg, [&](DialogDriver& d, HWND hDlg) {
        HWND hTrack = GetDlgItem(hDlg, IDC_TRACK_LARGE);
        d.OnUiThread([&] {
            Cmd(hTrack, TBC_SETRANGE, MAKELPARAM(0, 100));
            Cmd(hTrack, TBC_SETPAGE, 10);
            Cmd(hTrack, TBC_SETPOS, 5);
        });
        dlg.ClearNotifications();
        // A page of 10 from position 5 would lead to -5; the limit makes it 0, and the change is
        // notified once.
        DialogDriver::Click(hTrack, 1, 10);  // left of the thumb: one page down, limited at 0
        d.Flush();
        EXPECT_EQ(SendMessageW(hTrack, WM_USER, TBC_GETPOS, 0), 0);
        EXPECT_EQ(dlg.Notifications().size(), 1u);

        // Drag the thumb from position 0 to position 40.
        dlg.ClearNotifications();
        // Both pixels are computed from the range and don't depend on the thumb's present place,
        // so they can be taken before the drag starts.
        const int x0 = ThumbX(hTrack, 0, 100), x40 = ThumbX(hTrack, 40, 100);
        DialogDriver::MouseDown(hTrack, x0, 10);
        DialogDriver::MouseMove(hTrack, (x0 + x40) / 2, 10);
        DialogDriver::MouseMove(hTrack, x40, 10);
        DialogDriver::MouseUp(hTrack, x40, 10);
        d.Flush();
        EXPECT_EQ(SendMessageW(hTrack, WM_USER, TBC_GETPOS, 0), 40);
        // One notification for each of the two moves. Pressing on the thumb and releasing it where
        // the last move left it add none.
        EXPECT_EQ(dlg.Notifications().size(), 2u);

        // Notify style 1: the position with 8 in the high word, the control's window.
        dlg.ClearNotifications();
        d.OnUiThread([&] {
            Cmd(hTrack, TBC_NOTIFYSTYLE, 0);
            // The value is the direction: 1 stepped up in the test of the narrow slider, 0 steps
            // down, here from 40 to 39, the position expected in the low word below.
            Cmd(hTrack, TBC_STEP, 0);
        });
        auto notes = dlg.Notifications();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].wParam, MAKEWPARAM(39, 8));
        EXPECT_EQ(notes[0].lParam, reinterpret_cast<LPARAM>(hTrack));
        DialogDriver::PressButton(hDlg, IDOK);
    });
}
