/*
 * Runs a slider window: TrackBarWndProc fetches the window's TrackBarState and hands the message
 * to a handler. Mouse, keys, timer and the step command move the thumb through MoveTo, which
 * limits the position, redraws and then tells the parent; TBC_SETPOS and range changes set it
 * directly and send no notification. Positions are kept from 0 up, and iOffset is added or taken
 * off where values enter or leave. A new range needs ComputeScale, because drawing, hit testing
 * and dragging all rest on its geometry. In dialogs, a message hook shared by the thread's sliders
 * passes the arrow keys on.
 */
#include "TrackBarControl.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "CThreadLocal.h"
#include "ControlState.h"
#include "GdiObjects.h"
#include "Owners.h"
#include "TrackBarGeometry.h"
#include "TransparentCopy.h"

namespace {

// One block per window, made in OnCreate and freed in OnDestroy. iThumbX is derived from iPosition
// and the geometry, so code that changes either has to set it again through PositionX.
struct TrackBarState {
    int iThumbX;  // pixel of the thumb's centre
    int iTrackY;  // y of the channel
    // Highest internal position, which is the width of the range: 10 to 30 gives 20.
    int iMaximum;
    int iMinimum;
    int iPage;
    int bTicks;
    int bFocused;
    int bDragging;
    // Internal position; 0 and -1 draw no extra mark.
    int iMarkedTick;
    int iTickFrequency;
    int iOffset;    // lower bound of the range; reported position = internal + offset
    int bArrowKey;  // an arrow key is being handled: the control keeps the focus
    RECT rcClient;
    TrackBarGeometry geometry;
    // Pixels taken off the thumb, all 0 in the large set: iInset1 at each side, iInset2 at the
    // top, iInset3 at the tip.
    int iInset1, iInset2, iInset3;
    int iThumbWidth;
    int iRightMargin;
    int iLeftMargin;
    int iPosition;
    int iPrevPosition;
    int bEnabled;
    int iKeyState;  // KeyState
    int iKey;
    int iRepeatKey;
    int iNotifyStyle;
};

// A first press goes from KEY_IDLE to KEY_DOWN and steps once; the first auto-repeat of that key
// goes to KEY_REPEATING and starts the timer, which does the further steps. A different arrow key
// pressed meanwhile gives KEY_OTHER_DURING_REPEAT. The timer runs in the last two states, and the
// code tests for them with >= KEY_REPEATING, so the order of the values matters.
enum KeyState { KEY_IDLE = 0, KEY_DOWN = 1, KEY_REPEATING = 2, KEY_OTHER_DURING_REPEAT = 3 };

// The message-filter hook that hands arrow keys to the slider inside dialogs. One hook per
// thread serves every slider of the thread, so that a key is handed over once.
CThreadLocal<HHOOK> t_hArrowHook;
// Sliders alive on this thread; the hook is installed when it leaves 0 and removed when it returns
// there.
CThreadLocal<int> t_iArrowHookUsers;

TrackBarState* GetState(HWND hWnd) { return static_cast<TrackBarState*>(GetControlState(hWnd)); }

bool IsArrowKey(WPARAM vk) { return vk == VK_LEFT || vk == VK_UP || vk == VK_RIGHT || vk == VK_DOWN; }

// The key is handed to the slider; left and up then pass the chain code -1 on, right and down
// the code received, and the chain's answer stands. The dialog manager may deliver the key
// again: the slider (which wants arrows) ignores a second press, so it steps once and keeps
// the focus.
LRESULT CALLBACK ArrowKeyHookProc(int nCode, WPARAM wParam, LPARAM lParam) {
    const MSG* pMsg = reinterpret_cast<const MSG*>(lParam);
    if (nCode >= 0 && pMsg && pMsg->message == WM_KEYDOWN && IsArrowKey(pMsg->wParam) &&
        HasClassName(pMsg->hwnd, TRACK_BAR_CLASS)) {
        SendMessageA(pMsg->hwnd, WM_KEYDOWN, pMsg->wParam, pMsg->lParam);
        const bool bBackwards = pMsg->wParam == VK_LEFT || pMsg->wParam == VK_UP;
        return CallNextHookEx(t_hArrowHook, bBackwards ? -1 : nCode, wParam, lParam);
    }
    return CallNextHookEx(t_hArrowHook, nCode, wParam, lParam);
}

void AddArrowHook(HINSTANCE hModule) {
    if (t_iArrowHookUsers++ == 0)
        t_hArrowHook = SetWindowsHookExA(WH_MSGFILTER, ArrowKeyHookProc, hModule, GetCurrentThreadId());
}

void RemoveArrowHook() {
    if (t_iArrowHookUsers > 0 && --t_iArrowHookUsers == 0) {
        CHookOwner(t_hArrowHook).Close();
        // The thread's variable outlives the slider, so the old handle is cleared; the next slider
        // finds the count at 0 and installs a new hook.
        t_hArrowHook = nullptr;
    }
}

// Takes an internal position. It reads the geometry, so ComputeScale must have run for the current
// range.
int PositionX(const TrackBarState& st, int iPos) {
    return st.rcClient.left + st.iLeftMargin + st.geometry.PixelOffset(iPos);
}

void ComputeScale(TrackBarState& st) {
    // The channel is what remains beside the thumb and the right margin. A large slider 124 pixels
    // wide has 124 - 14 - 10 = 100; with a maximum of 10 that is 10 pixels per position, and
    // position 5 lies at 12 + 50 = 62.
    int iLength = st.rcClient.right - st.iThumbWidth - st.iRightMargin - st.rcClient.left;
    st.geometry.Compute(st.iMaximum, iLength);
    st.iThumbX = PositionX(st, st.iPosition);
}

// Range [iLow, iHigh] in external positions; an inverted range is ordered, an empty one is 0 to 1.
void SetRange(TrackBarState& st, int iLow, int iHigh) {
    if (iLow > iHigh) std::swap(iLow, iHigh);
    if (iLow == iHigh) {
        iLow = 0;
        iHigh = 1;
    }
    st.iOffset = iLow;
    // The difference is taken in 64 bits, since TBC_SETMAXIMUM can pass any int and the distance
    // from the lower bound may not fit in one; it is then cut to INT_MAX.
    st.iMaximum = static_cast<int>(std::min<long long>(static_cast<long long>(iHigh) - iLow, INT_MAX));
    st.iMinimum = 0;
    // The internal position is kept, not the reported one: at internal 5, a lower bound changed
    // from 0 to 10 turns the reported 5 into 15.
    st.iPosition = std::clamp(st.iPosition, 0, st.iMaximum);
    st.iPrevPosition = std::clamp(st.iPrevPosition, 0, st.iMaximum);
    ComputeScale(st);
}

void Repaint(HWND hWnd) { InvalidateInParent(hWnd); }

void Notify(HWND hWnd, const TrackBarState& st) {
    HWND hParent = GetParent(hWnd);
    if (!hParent) return;
    // Just 16 bits of the position travel in the message, so 70000 arrives as 4464; TBC_GETPOS
    // returns the full value.
    const int iReported = (st.iPosition + st.iOffset) & 0xFFFF;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    if (st.iNotifyStyle == 1) {
        wParam = MAKEWPARAM(iReported, 8);
        lParam = reinterpret_cast<LPARAM>(hWnd);
    } else {
        // The packed form has the low word of the window handle above the position: handle word
        // 0x1234 and position 5 give 0x12340005. The word is sign-extended, and multiplying avoids
        // shifting a negative number.
        const LONG_PTR lHandle = static_cast<SHORT>(LOWORD(reinterpret_cast<ULONG_PTR>(hWnd)));
        lParam = static_cast<LPARAM>(lHandle * 0x10000) | iReported;
    }
    SendMessageA(hParent, WM_HSCROLL, wParam, lParam);
}

// Moves to iNew (limited to the range); redraws the strip the thumb crossed and notifies.
void MoveTo(HWND hWnd, TrackBarState& st, int iNew) {
    // Callers may pass a position beyond either end. A move that ends where it began returns on
    // the next line, without redrawing or notifying.
    iNew = std::clamp(iNew, 0, st.iMaximum);
    if (iNew == st.iPosition) return;
    st.iPrevPosition = st.iPosition;
    st.iPosition = iNew;
    st.iThumbX = PositionX(st, iNew);
    const int iHalf = st.iThumbWidth / 2;
    // Covers the thumb at both its old and its new place, with one pixel to spare at the sides and
    // the top. The bottom edge of a RECT is exclusive, so + 13 takes in the tip at + 12.
    RECT rc{PositionX(st, std::min(st.iPrevPosition, iNew)) - iHalf - 1, st.iTrackY + st.iInset2 - 9,
            PositionX(st, std::max(st.iPrevPosition, iNew)) + iHalf + 1, st.iTrackY - st.iInset3 + 13};
    RedrawWindow(hWnd, &rc, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // Comes last: the parent's handler runs inside this call and may send commands back, so
    // position, thumb and picture have to be up to date by now.
    Notify(hWnd, st);
}

void Step(HWND hWnd, TrackBarState& st, int iKey) {
    MoveTo(hWnd, st, st.iPosition + ((iKey == VK_LEFT || iKey == VK_UP) ? -1 : 1));
}

// Ends an arrow key's press in whatever state it is, including the hold on the focus that
// bArrowKey gives.
void SetKeyIdle(HWND hWnd, TrackBarState& st) {
    if (st.iKeyState >= KEY_REPEATING) KillTimer(hWnd, TRACK_BAR_REPEAT_TIMER);
    st.iKeyState = KEY_IDLE;
    st.iKey = st.iRepeatKey = 0;
    st.bArrowKey = 0;
}

// Drops whatever input is under way, key repeat as well as drag, when the focus goes or the window
// is destroyed.
void StopInput(HWND hWnd, TrackBarState& st) {
    SetKeyIdle(hWnd, st);
    if (st.bDragging || GetCapture() == hWnd) ReleaseCapture();
    st.bDragging = 0;
}

LRESULT OnCreate(HWND hWnd, const CREATESTRUCTA* pcs) {
    // The block is requested by size, so no constructor or default initialiser runs. Fields not
    // set below, such as iPosition, which ComputeScale reads, have to come back as zero.
    auto* st = static_cast<TrackBarState*>(CreateControlState(hWnd, sizeof(TrackBarState)));
    // Leaves before AddArrowHook, so the count of hook users is not raised for a slider without
    // state.
    if (!st) return -1;
    GetClientRect(hWnd, &st->rcClient);
    // A client area higher than 22 pixels gets the large set of measures. At a height of 20 the
    // small set applies: the thumb width is 8 and the channel lies at y = 10 - 3 = 7.
    const bool bLarge = st->rcClient.bottom - st->rcClient.top > 22;
    st->iInset1 = bLarge ? 0 : 2;
    st->iInset2 = bLarge ? 0 : 3;
    st->iInset3 = bLarge ? 0 : 4;
    st->iThumbWidth = bLarge ? 14 : 8;
    st->iRightMargin = bLarge ? 10 : 6;
    st->iLeftMargin = bLarge ? 12 : 7;
    st->iTrackY = 10 - st->iInset2;
    st->iMaximum = 1;
    st->iPage = 1;
    st->iTickFrequency = 1;
    st->bEnabled = 1;
    // Needs the client area, the margins and iMaximum set above.
    ComputeScale(*st);
    AddArrowHook(pcs->hInstance);
    return 0;
}

void OnDestroy(HWND hWnd, TrackBarState* st) {
    // The timer and the capture are given up while the state still exists; it is freed last.
    StopInput(hWnd, *st);
    RemoveArrowHook();
    FreeControlState(hWnd, st);
}

LRESULT OnCommand(HWND hWnd, TrackBarState& st, WPARAM wCode, LPARAM lValue) {
    const int iValue = static_cast<int>(lValue);
    switch (wCode) {
    // Both bounds are read as unsigned words, 0 to 65535.
    case TBC_SETRANGE: SetRange(st, LOWORD(lValue), HIWORD(lValue)); return 0;
    case TBC_SETPAGE: st.iPage = iValue; return 0;
    case TBC_SETPOS: {
        const int iInternal = iValue - st.iOffset;
        // A value outside the range goes to the lower bound, not to the nearer end as in MoveTo:
        // with 10 to 30, the value 35 is internally 25, above 20, and the slider then reports 10.
        st.iPosition = (iInternal >= 0 && iInternal <= st.iMaximum) ? iInternal : 0;
        st.iThumbX = PositionX(st, st.iPosition);
        Repaint(hWnd);
        return 0;
    }
    case TBC_GETPOS: return st.iPosition + st.iOffset;
    case TBC_SETTICKS: st.bTicks = iValue; return 0;
    case TBC_SETMARKEDTICK: {
        const int iInternal = iValue - st.iOffset;
        const bool bInside = iInternal >= 0 && iInternal <= st.iMaximum;
        st.iMarkedTick = bInside ? iInternal : -1;
        return bInside ? 1 : 0;
    }
    case TBC_SETTICKFREQ:
        if (iValue > 0) st.iTickFrequency = iValue;
        return 0;
    case TBC_STEP:
        if (iValue == 0 || iValue == 1) MoveTo(hWnd, st, st.iPosition + (iValue ? 1 : -1));
        return 0;
    // A value below the lower bound becomes the new lower bound, because SetRange orders the two:
    // 10 to 30 with the value 4 gives 4 to 10.
    case TBC_SETMAXIMUM: SetRange(st, st.iOffset, iValue); return 0;
    case TBC_GETMAXIMUM: return st.iMaximum + st.iOffset;
    case TBC_NOTIFYSTYLE: st.iNotifyStyle = 1; return 0;
    default: return 0;
    }
}

void OnKeyDown(HWND hWnd, TrackBarState& st, WPARAM vk, LPARAM lParam) {
    // The key codes from VK_PRIOR to VK_DOWN are the two page keys, End, Home and the four arrows;
    // what the switch lets through is an arrow key.
    if (vk < VK_PRIOR || vk > VK_DOWN) return;
    // The smallest move that shows. With 1000 positions on 100 pixels it is 1000 / 101 + 1 = 10;
    // with no more positions than pixels it is 1. The four keys below use it during a drag.
    const int iPixel = st.geometry.PositionsPerPixel();
    switch (vk) {
    case VK_PRIOR: MoveTo(hWnd, st, st.iPosition - (st.bDragging ? iPixel : st.iPage)); return;
    case VK_NEXT: MoveTo(hWnd, st, st.iPosition + (st.bDragging ? iPixel : st.iPage)); return;
    case VK_END: MoveTo(hWnd, st, st.bDragging ? st.iPosition + iPixel : st.iMaximum); return;
    case VK_HOME: MoveTo(hWnd, st, st.bDragging ? st.iPosition - iPixel : 0); return;
    default: break;
    }
    // Set before Step, because a focus change during the notification already has to find it.
    st.bArrowKey = 1;
    // Bit 30 tells that the key was down before this message. A press delivered twice has it clear
    // both times, and the second finds KEY_DOWN, where no branch below fits, so the slider does
    // not step again.
    const bool bAutoRepeat = (lParam & (1 << 30)) != 0;
    const int iKey = static_cast<int>(vk);
    if (st.iKeyState == KEY_IDLE && !bAutoRepeat) {
        st.iKeyState = KEY_DOWN;
        st.iKey = iKey;
        Step(hWnd, st, iKey);
    } else if (st.iKeyState == KEY_DOWN && bAutoRepeat && iKey == st.iKey) {
        st.iKeyState = KEY_REPEATING;
        SetTimer(hWnd, TRACK_BAR_REPEAT_TIMER, 100, nullptr);
    } else if (st.iKeyState == KEY_REPEATING && iKey != st.iKey) {
        // iKey stays as it is, so the timer goes on stepping with the first key: with Left held,
        // pressing Right does not turn the thumb round.
        st.iKeyState = KEY_OTHER_DURING_REPEAT;
        st.iRepeatKey = iKey;
    }
}

void OnKeyUp(HWND hWnd, TrackBarState& st, WPARAM vk) {
    switch (st.iKeyState) {
    // Before the repeat has begun, the release of any key ends the press.
    case KEY_DOWN: SetKeyIdle(hWnd, st); break;
    case KEY_REPEATING:
        if (static_cast<int>(vk) == st.iKey) SetKeyIdle(hWnd, st);
        break;
    case KEY_OTHER_DURING_REPEAT:
        if (static_cast<int>(vk) == st.iKey)
            SetKeyIdle(hWnd, st);
        else
            st.iKeyState = KEY_REPEATING;
        break;
    default: break;
    }
}

// Tests the rectangle round the thumb, corners beside the tip included. In the large set, with the
// thumb at x = 62 and the channel at y = 10, it runs from 57 to 67 and from 2 to 22.
bool IsInThumb(const TrackBarState& st, int x, int y) {
    return x >= st.iThumbX + st.iInset1 - 5 && x <= st.iThumbX - st.iInset1 + 5 && y >= st.iTrackY + st.iInset2 - 8 &&
           y <= st.iTrackY - st.iInset3 + 12;
}

void OnLButtonDown(HWND hWnd, TrackBarState& st, int x, int y) {
    if (IsInThumb(st, x, y)) {
        SetCapture(hWnd);
        st.bDragging = 1;
        Repaint(hWnd);
    } else {
        // A click beside the thumb moves one page towards it and starts no drag. Straight above or
        // below the thumb's centre counts as left.
        MoveTo(hWnd, st, st.iPosition + (x <= st.iThumbX ? -st.iPage : st.iPage));
    }
    if (GetFocus() != hWnd) SetFocus(hWnd);
}

void OnMouseMove(HWND hWnd, TrackBarState& st, WPARAM wKeys, int x) {
    if (!(wKeys & MK_LBUTTON) || !st.bDragging) return;
    // The thumb's centre follows the mouse, so the left margin is taken off as PositionX adds it.
    // Beyond the ends of the channel NearestPosition gives the first or the last position.
    MoveTo(hWnd, st, st.geometry.NearestPosition(x - st.rcClient.left - st.iLeftMargin));
}

void OnLButtonUp(HWND hWnd, TrackBarState& st) {
    if (!st.bDragging) return;
    ReleaseCapture();
    st.bDragging = 0;
    Repaint(hWnd);
}

void OnSetFocus(HWND hWnd, TrackBarState& st) {
    // The focus comes back after OnKillFocus reclaimed it. bFocused was not cleared there, so the
    // picture is still right; the flag is used up, and the next loss of focus counts.
    if (st.bArrowKey) {
        st.bArrowKey = 0;
        return;
    }
    st.bFocused = 1;
    Repaint(hWnd);
}

void OnKillFocus(HWND hWnd, TrackBarState& st) {
    // An arrow key is being handled, so the focus is taken back and the press goes on. SetKeyIdle
    // clears the flag on release, after which the slider lets the focus go.
    if (st.bArrowKey) {
        SetFocus(hWnd);
        return;
    }
    StopInput(hWnd, st);
    st.bFocused = 0;
    Repaint(hWnd);
}

// ---- painting ----

void Line(HDC hdc, int x1, int y1, int x2, int y2) {
    MoveToEx(hdc, x1, y1, nullptr);
    LineTo(hdc, x2, y2);
}

void DrawChannel(HDC hdc, const TrackBarState& st, HPEN hShadow, HPEN hHighlight, HPEN hText) {
    const int y = st.iTrackY;
    const int x0 = st.rcClient.left + st.iThumbWidth / 2;
    // The channel ends short of the pixels that the geometry could not spread over the positions.
    const int x1 = st.rcClient.right - st.iThumbWidth / 2 - st.geometry.iLeftover;
    if (x1 <= x0) return;
    SelectObject(hdc, hShadow);
    Line(hdc, x0, y + 2, x0, y - 1);
    Line(hdc, x0, y - 1, x1, y - 1);
    SelectObject(hdc, hHighlight);
    Line(hdc, x0, y + 2, x1, y + 2);
    // LineTo leaves out its end point, so y + 3 is needed to reach the row y + 2.
    Line(hdc, x1, y - 1, x1, y + 3);
    SelectObject(hdc, hText);
    Line(hdc, x0 + 1, y, x1 - 1, y);
}

void DrawTicks(HDC hdc, const TrackBarState& st, HPEN hText) {
    SelectObject(hdc, hText);
    const int yTop = st.iTrackY - st.iInset3 + 14;
    if (st.bTicks) {
        // With more positions than pixels, ticks closer than a pixel fall together: step over them.
        const int iPerPixel = st.geometry.PositionsPerPixel();
        // The frequency times the number of intervals needed to cover a pixel, rounded up: at 7
        // positions per pixel and a frequency of 3 it is 3 * ((7 + 2) / 3) = 9. The ticks thus
        // stay on multiples of the frequency.
        const int iStep = st.iTickFrequency * ((iPerPixel + st.iTickFrequency - 1) / st.iTickFrequency);
        // The counter has 64 bits, so adding the step near a maximum of INT_MAX does not overflow.
        // The last position is left to the end tick below.
        for (long long i = 0; i < st.iMaximum; i += iStep) {
            const int x = PositionX(st, static_cast<int>(i));
            Line(hdc, x, yTop, x, yTop + 3);
        }
    }
    Line(hdc, PositionX(st, 0), yTop, PositionX(st, 0), yTop + 4);
    Line(hdc, PositionX(st, st.iMaximum), yTop, PositionX(st, st.iMaximum), yTop + 4);
    if (st.iMarkedTick > 0) Line(hdc, PositionX(st, st.iMarkedTick), yTop, PositionX(st, st.iMarkedTick), yTop + 4);
}

// The thumb: a box with a point at the bottom; the small set is narrower and lower.
void DrawThumb(HDC hdc, const TrackBarState& st, HPEN hShadow, HPEN hHighlight, HPEN hText, HPEN hFace) {
    const int x = st.iThumbX, y = st.iTrackY;
    // For the large set with x = 62 and y = 10 the box runs from 57 to 67 and from 2 to 17, with
    // the tip at 22; the small set at y = 7 gives x - 3 to x + 3, 2 to 12 and a tip at 15.
    const int l = x - 5 + st.iInset1, r = x + 5 - st.iInset1;
    const int t = y - 8 + st.iInset2, b = y + 7 - st.iInset3 / 2, tip = y + 12 - st.iInset3;
    POINT body[] = {{l, t}, {r, t}, {r, b}, {x, tip}, {l, b}};
    CBrush brFace(CreateSolidBrush(GetSysColor(COLOR_BTNFACE)));
    CBrush brChecker;
    // A disabled or dragged thumb is filled with the pattern; if that brush cannot be made, the
    // plain face brush below takes its place.
    if (!st.bEnabled || st.bDragging)
        brChecker.Reset(CreateMonoPatternBrush({0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}));
    // A monochrome pattern brush has no colours of its own and takes the context's text and
    // background colours during the fill. Both are put back afterwards.
    COLORREF crText = SetTextColor(hdc, GetSysColor(COLOR_BTNHIGHLIGHT));
    COLORREF crBk = SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
    {
        CSelectObject selBrush(hdc, brChecker.Get() ? brChecker.Get() : brFace.Get());
        CSelectObject selPen(hdc, GetStockObject(NULL_PEN));
        Polygon(hdc, body, 5);
    }
    SetTextColor(hdc, crText);
    SetBkColor(hdc, crBk);
    SelectObject(hdc, hHighlight);
    Line(hdc, r, t, l, t);
    Line(hdc, l, t, l, b);
    Line(hdc, l, b, x, tip);
    SelectObject(hdc, hFace);
    Line(hdc, r - 1, t + 1, l + 1, t + 1);
    Line(hdc, l + 1, t + 1, l + 1, b);
    SelectObject(hdc, hShadow);
    Line(hdc, r - 1, t + 1, r - 1, b);
    Line(hdc, r - 1, b, x, tip - 1);
    SelectObject(hdc, hText);
    Line(hdc, r, t, r, b);
    Line(hdc, r, b, x, tip);
}

}  // namespace

// Draws the slider on a bitmap filled with the key colour and copies over what was drawn, so the
// background shows between the parts. Anything drawn in the key colour itself would be lost. If
// the bitmap or its context cannot be made, nothing is painted.
void PaintTrackBar(HWND hWnd, HDC hdc) {
    const TrackBarState* st = GetState(hWnd);
    if (!st) return;
    RECT rc;
    GetClientRect(hWnd, &rc);
    CCreatedDC dcMem(CreateCompatibleDC(hdc));
    CBitmap bmp(CreateCompatibleBitmap(hdc, rc.right, rc.bottom));
    if (!dcMem.Get() || !bmp.Get()) return;
    {
        CSelectObject selBitmap(dcMem, bmp);
        CBrush brBack(CreateSolidBrush(CONTROL_TRANSPARENT_COLOR));
        FillRect(dcMem, &rc, brBack);
        CPen penShadow(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW)));
        CPen penHighlight(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT)));
        CPen penText(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT)));
        CPen penFace(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE)));
        {
            // The drawing functions select pens and leave the last one in place. This selection
            // restores the context's first pen at the end of the block, before the pens are
            // deleted.
            CSelectObject selPen(dcMem, penText);
            DrawChannel(dcMem, *st, penShadow, penHighlight, penText);
            DrawTicks(dcMem, *st, penText);
            DrawThumb(dcMem, *st, penShadow, penHighlight, penText, penFace);
        }
        if (st->bFocused) DrawFocusRect(dcMem, &rc);
        TransparentCopy(hdc, 0, 0, rc.right, rc.bottom, dcMem, CONTROL_TRANSPARENT_COLOR);
    }
}

LRESULT CALLBACK TrackBarWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_CREATE) return OnCreate(hWnd, reinterpret_cast<const CREATESTRUCTA*>(lParam));
    TrackBarState* st = GetState(hWnd);
    // Messages that arrive before WM_CREATE or after the state is freed get the default handling.
    if (!st) return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    switch (uMsg) {
    case WM_DESTROY: OnDestroy(hWnd, st); return 0;
    case WM_SETFOCUS: OnSetFocus(hWnd, *st); return 0;
    case WM_KILLFOCUS: OnKillFocus(hWnd, *st); return 0;
    case WM_ENABLE:
        st->bEnabled = wParam ? 1 : 0;
        Repaint(hWnd);
        return 0;
    case WM_PAINT: {
        CPaintDC dc(hWnd);
        PaintTrackBar(hWnd, dc);
        return 0;
    }
    case WM_KEYDOWN: OnKeyDown(hWnd, *st, wParam, lParam); return 0;
    case WM_KEYUP: OnKeyUp(hWnd, *st, wParam); return 0;
    case WM_TIMER:
        // KillTimer does not remove a WM_TIMER already in the queue, so the key state is tested
        // before stepping.
        if (wParam == TRACK_BAR_REPEAT_TIMER && st->iKeyState >= KEY_REPEATING) Step(hWnd, *st, st->iKey);
        return 0;
    // With the mouse captured, coordinates left of or above the window are negative; the cast to
    // SHORT keeps their sign.
    case WM_MOUSEMOVE: OnMouseMove(hWnd, *st, wParam, static_cast<SHORT>(LOWORD(lParam))); return 0;
    case WM_LBUTTONDOWN:
        OnLButtonDown(hWnd, *st, static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
        return 0;
    case WM_LBUTTONUP: OnLButtonUp(hWnd, *st); return 0;
    case WM_USER: return OnCommand(hWnd, *st, wParam, lParam);
    // Makes the dialog manager leave the arrow keys to the slider instead of moving the focus with
    // them.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    default: return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
}
