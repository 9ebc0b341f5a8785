/*
 * Splits a control's client area into a filled and an unfilled rectangle by value and paints them
 * over the control. UpdateBar caches both rectangles and Paint only draws them, so a changed
 * value, limit or direction shows only after UpdateBar runs again.
 */
#include "CLevelBar.h"

#include "GdiObjects.h"

CLevelBar::CLevelBar() : m_crBar(GetSysColor(COLOR_WINDOWTEXT)), m_crBack(GetSysColor(COLOR_WINDOW)) {}

void CLevelBar::Attach(HWND hControl) {
    if (hControl) m_hWnd = hControl;
    if (m_hWnd) m_subclass.Attach(m_hWnd, this, &CLevelBar::WndProc);
}

void CLevelBar::UpdateBar(BOOL bRedraw) {
    const RECT& rc = m_rcClient;
    int iStart, iEnd;
    switch (m_iDirection) {
    case FROM_LEFT:
        iStart = rc.left;
        iEnd = rc.right - 1;
        break;
    case FROM_TOP:
        iStart = rc.top;
        iEnd = rc.bottom - 1;
        break;
    case FROM_RIGHT:
        iStart = rc.right - 1;
        iEnd = rc.left;
        break;
    default:
        iStart = rc.bottom - 1;
        iEnd = rc.top;
        break;
    }
    int v = m_iValue < m_iMaximum ? m_iValue : m_iMaximum;
    // An empty or reversed range counts as empty too, which also keeps the division below from a
    // zero divisor.
    m_bEmpty = (v <= m_iMinimum || m_iMaximum <= m_iMinimum) ? 1 : 0;
    if (m_bEmpty) v = m_iMinimum;
    m_rcFilled = m_rcUnfilled = rc;
    const int iRange = m_iMaximum - m_iMinimum;
    // From the left, 100 pixels wide, range 0 to 100, value 50: 0 + 50 * 99 / 100 = 49, so the
    // filled part ends at 50. From the right: 99 - 49 = 50, again 50 pixels.
    const int iPos = iRange > 0 ? iStart + (v - m_iMinimum) * (iEnd - iStart) / iRange : iStart;
    switch (m_iDirection) {
    case FROM_LEFT: m_rcFilled.right = m_rcUnfilled.left = iPos + 1; break;
    case FROM_TOP: m_rcFilled.bottom = m_rcUnfilled.top = iPos + 1; break;
    case FROM_RIGHT: m_rcFilled.left = m_rcUnfilled.right = iPos; break;
    default: m_rcFilled.top = m_rcUnfilled.bottom = iPos; break;
    }
    if (bRedraw && m_hWnd) InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CLevelBar::Paint(HDC hdc) {
    RECT rc;
    GetClientRect(m_hWnd, &rc);
    // Catches a first paint that no WM_SIZE preceded; FALSE, because invalidating here would ask
    // for another paint.
    if (!EqualRect(&rc, &m_rcClient)) {
        m_rcClient = rc;
        UpdateBar(FALSE);
    }
    CBrush brBack(CreateSolidBrush(m_crBack));
    if (m_bEmpty) {
        FillRect(hdc, &m_rcClient, brBack);
        return;
    }
    FillRect(hdc, &m_rcUnfilled, brBack);
    CBrush brBar(CreateSolidBrush(m_crBar));
    FillRect(hdc, &m_rcFilled, brBar);
}

void CLevelBar::OnSize() {
    GetClientRect(m_hWnd, &m_rcClient);
    UpdateBar(TRUE);
}

LRESULT CLevelBar::WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_SIZE: OnSize(); break;
    case WM_PAINT: {
        CPaintDC dc(hWnd);
        // The control handles the message first, so the bar is drawn over whatever it paints.
        m_subclass.Forward(hWnd, uMsg, wParam, lParam);
        Paint(dc);
        return 0;
    }
    default: break;
    }
    return m_subclass.Forward(hWnd, uMsg, wParam, lParam);
}
