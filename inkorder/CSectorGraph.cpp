/*
 * Lays out and paints a half-dial whose needle has a fixed position. Create makes the window,
 * moves it over the placeholder and computes the layout from the client rectangle stored by that
 * move. OnPaint draws from the stored layout alone.
 */
#include "CSectorGraph.h"

#include "GdiObjects.h"

// A client area of 200 by 160 gives the centre (100, 140), radii 70 and 128 and a needle end at x
// = 41. The box reaches down to 268, below the window, but only its upper half is drawn.
SectorGeometry ComputeSectorGeometry(const RECT& rc) {
    SectorGeometry g;
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    g.cx = (rc.right + rc.left) / 2;
    g.cy = rc.bottom - h / 8;
    g.rx = w * 35 / 100;
    g.ry = h * 80 / 100;
    g.box = {g.cx - g.rx, g.cy - g.ry, g.cx + g.rx, g.cy + g.ry};
    g.left = {g.cx - g.rx, g.cy};
    g.right = {g.cx + g.rx, g.cy};
    g.hasNeedle = g.rx != 0 && g.ry != 0;
    if (g.hasNeedle) g.needle = {g.cx - g.rx * 85 / 100, g.cy};
    return g;
}

CSectorGraph::CSectorGraph(HINSTANCE hModule) : CRemainInkView(hModule) { m_lock.Initialize(); }

CSectorGraph::~CSectorGraph() { m_lock.Delete(); }

BOOL CSectorGraph::Create(HWND hDlg) {
    m_hParent = hDlg;
    m_nId = kPlaceholderId;
    HWND hPlaceholder = GetDlgItem(hDlg, kPlaceholderId);
    if (!hPlaceholder) {
        ResetPlacement();
        return FALSE;
    }
    RECT rcPlaceholder{};
    ::GetClientRect(hPlaceholder, &rcPlaceholder);
    ShowWindow(hPlaceholder, SW_HIDE);
    if (!CRemainInkView::Create(L"CSectorGraph", WS_CHILD, rcPlaceholder, hDlg, kPlaceholderId)) {
        ResetPlacement();
        return FALSE;
    }
    // The window was created from the placeholder's client rectangle, whose corner is (0, 0), so
    // it lies at the dialog's origin until this move.
    PlaceOver(hDlg, hPlaceholder);
    {
        CCriticalLockScope scope(m_lock);
        m_geometry = ComputeSectorGeometry(m_rcClient);
    }
    InvalidateRect(GetWindow(), &m_rcClient, TRUE);
    // WM_CREATE cleared this value, so it can be set only after creation; setting it before
    // ShowWindow lets the first paint find it.
    CurrentSectorGraph() = this;
    ShowWindow(GetWindow(), SW_SHOW);
    return TRUE;
}

void CSectorGraph::OnPaint(HDC hdc) {
    FillRect(hdc, &m_rcClient, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const SectorGeometry& g = m_geometry;
    auto drawHalf = [&] {
        // Pie runs counter-clockwise by default, so going from the right end to the left end gives
        // the upper half. GDI leaves out the right and bottom edges, hence the added 1.
        Pie(hdc, g.box.left, g.box.top, g.box.right + 1, g.box.bottom + 1, g.right.x, g.right.y, g.left.x, g.left.y);
    };
    {
        CPen outline(CreatePen(PS_SOLID, 0, kOutline));
        CSelectObject pen(hdc, outline);
        drawHalf();
    }
    {
        CBrush fill(CreateSolidBrush(kFill));
        CSelectObject brush(hdc, fill);
        drawHalf();
    }
    if (!g.hasNeedle) return;
    {
        CPen needle(CreatePen(PS_SOLID, 4, kNeedle));
        CSelectObject pen(hdc, needle);
        MoveToEx(hdc, g.cx, g.cy, nullptr);
        LineTo(hdc, g.needle.x, g.needle.y);
    }
    CPen hubPen(CreatePen(PS_SOLID, 1, kHub));
    CBrush hubBrush(CreateSolidBrush(kHub));
    CSelectObject pen(hdc, hubPen);
    CSelectObject brush(hdc, hubBrush);
    Ellipse(hdc, g.cx - 7, g.cy - 7, g.cx + 7, g.cy + 7);
}
