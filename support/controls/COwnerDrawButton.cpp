/*
 * Draws a push button with a raised, focused or pushed frame, an icon and a caption, as the state
 * and action bits of a DRAWITEMSTRUCT ask. Attach hooks the window so that a focus change
 * invalidates it; the repaint comes back to DrawItem through the owner dialog, and the message
 * itself goes on through the subclass. Icon, caption, font and face brush are read from the
 * members at draw time.
 */
#include "COwnerDrawButton.h"

#include "CLabelFont.h"
#include "GdiObjects.h"

void COwnerDrawButton::Attach(HWND hControl) {
    if (hControl) m_hWnd = hControl;
    if (m_hWnd) m_subclass.Attach(m_hWnd, this, &COwnerDrawButton::WndProc);
}

BOOL COwnerDrawButton::ApplyFont() {
    return ApplyLabelFont(m_hWnd, m_hWnd, m_font, m_iPointSize, m_iWeight, FALSE, m_strFaceName);
}

namespace {
RECT Adjusted(const RECT& rc, int l, int t, int r, int b) {
    return RECT{rc.left + l, rc.top + t, rc.right + r, rc.bottom + b};
}
}  // namespace

void COwnerDrawButton::DrawItem(const DRAWITEMSTRUCT* pItem) {
    if (!pItem) return;
    const RECT R = pItem->rcItem;
    HDC hdc = pItem->hDC;
    const bool bPushed = pItem->itemState & ODS_SELECTED;
    const bool bFocused = pItem->itemState & ODS_FOCUS;
    CBrush brHighlight(CreateSolidBrush(GetSysColor(COLOR_BTNHIGHLIGHT)));
    CBrush brDark(CreateSolidBrush(GetSysColor(COLOR_3DDKSHADOW)));
    CBrush brShadow(CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW)));
    CBrush brOwnFace;
    if (!m_faceBrush.Get()) brOwnFace.Reset(CreateSolidBrush(GetSysColor(COLOR_BTNFACE)));
    HBRUSH hFace = m_faceBrush.Get() ? m_faceBrush.Get() : brOwnFace.Get();
    CPen penDark(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW)));
    const int iBkMode = SetBkMode(hdc, TRANSPARENT);

    RECT rc = Adjusted(R, 1, 1, -1, -1);
    FillRect(hdc, &rc, hFace);
    // The shadow frame stops one pixel short at the right and bottom, and the highlight and dark
    // lines drawn next cover its outer parts. With R = (0, 0, 80, 24) the shadow stays in column
    // 78 and row 22, inside the dark lines of column 79 and row 23.
    rc = Adjusted(R, 0, 0, -1, -1);
    FrameRect(hdc, &rc, brShadow);
    FrameRect(hdc, &R, brHighlight);
    {
        CSelectObject selPen(hdc, penDark);
        MoveToEx(hdc, R.right - 1, R.top, nullptr);
        LineTo(hdc, R.right - 1, R.bottom);
        MoveToEx(hdc, R.left, R.bottom - 1, nullptr);
        LineTo(hdc, R.right, R.bottom - 1);
    }
    if (bPushed) {
        FrameRect(hdc, &R, brDark);
        rc = Adjusted(R, 1, 1, -1, -1);
        FrameRect(hdc, &rc, brShadow);
    } else if (bFocused) {
        // The raised edges move one pixel inward here to make room for a dark outer frame; later
        // frames overwrite earlier ones, so the order counts.
        rc = Adjusted(R, 0, 0, -2, -2);
        FrameRect(hdc, &rc, brShadow);
        rc = Adjusted(R, 1, 1, 0, 0);
        FrameRect(hdc, &rc, brHighlight);
        FrameRect(hdc, &R, brDark);
        rc = Adjusted(R, 0, 0, -1, -1);
        FrameRect(hdc, &rc, brDark);
    }
    RECT rcFocus = Adjusted(R, 4, 4, -4, -4);
    if (pItem->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
        if (m_iIconWidth && m_iIconHeight) {
            const int x = R.left + m_iIconLeft;
            const int y = (R.bottom - R.top - m_iIconHeight) / 2;
            RECT rcIcon{x, y, x + m_iIconWidth + 1, y + m_iIconHeight + 1};
            FillRect(hdc, &rcIcon, hFace);
            if (m_hIcon)
                DrawIconEx(hdc, x + 2 + (bPushed ? 1 : 0), y + (bPushed ? 1 : 0), m_hIcon, m_iIconWidth, m_iIconHeight,
                           0, nullptr, DI_NORMAL);
        }
        if (!m_strText.IsEmpty()) {
            // The caption is centred in the space right of the icon: with the icon at 6 and 32
            // wide, a 120-pixel button has it between 38 and 114.
            RECT rcText{R.left + m_iIconLeft + m_iIconWidth, R.top, R.right - m_iIconLeft, R.bottom};
            if (bPushed) OffsetRect(&rcText, 2, 2);
            CSelectObject selFont(hdc, m_font.Get());
            DrawTextW(hdc, m_strText, -1, &rcText, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        }
        if (bFocused) DrawFocusRect(hdc, &rcFocus);
    } else if ((pItem->itemAction & ODA_FOCUS) && bFocused) {
        DrawFocusRect(hdc, &rcFocus);
    }
    SetBkMode(hdc, iBkMode);
}

LRESULT COwnerDrawButton::WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // A focus-only draw refills the face without icon and caption, so a full redraw is requested;
    // no erase is needed because DrawItem fills the background.
    if (uMsg == WM_SETFOCUS || uMsg == WM_KILLFOCUS) InvalidateRect(hWnd, nullptr, FALSE);
    return m_subclass.Forward(hWnd, uMsg, wParam, lParam);
}
