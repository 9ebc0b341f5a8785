// The ink meter's tank: a box in an oblique view (side face, front face and top), filled to the
// ink level with the ink in gradients (flat on palette displays), with scale ticks, a filling
// port on the top and a low-ink or empty mark.
#include <cmath>
#include <initializer_list>
#include <numbers>

#include "GdiObjects.h"
#include "InkMeterControl.h"
#include "InkMeterState.h"

namespace {

const double ALPHA = std::numbers::pi / 3;  // slant of the side face
const double BETA = std::numbers::pi / 8;   // rise of the front face
const double DEPTH_RATIO = 4;               // front width / depth
const double TICK_LENGTH = 0.2;
const COLORREF GREY_LINE = RGB(0x9B, 0x9B, 0x9B);

struct PointD {
    double x, y;
};

POINT ToPoint(PointD p) { return {static_cast<LONG>(p.x), static_cast<LONG>(p.y)}; }

// Corners of the tank for a client area of W x H and a liquid height w.
struct TankShape {
    double C, D, I, w;
    PointD A, A1, B1, Q, Q1, R, R1;  // A1 = A', ...
    PointD Am, Bm, Qm, Rm;           // liquid surface

    TankShape(int W, int H, double m) {
        const double ca = std::cos(ALPHA), sa = std::sin(ALPHA), cb = std::cos(BETA), sb = std::sin(BETA);
        C = DEPTH_RATIO * (W - 1) / (DEPTH_RATIO * cb + sa);
        D = C / DEPTH_RATIO;
        I = (H - 1) - D * ca - C * sb;
        w = I * m;
        A = {0, H - D * ca};
        A1 = {0, H - I - D * ca};
        B1 = {C * cb, H - I - D * ca - C * sb};
        Q = {D * sa, double(H)};
        Q1 = {D * sa, H - I};
        R = {D * sa + C * cb, H - C * sb};
        R1 = {D * sa + C * cb, H - I - C * sb};
        Am = {A.x, A.y - w};
        Bm = {C * cb, H - w - D * ca - C * sb};
        Qm = {Q.x, Q.y - w};
        Rm = {R.x, R.y - w};
    }
    // A point on the top at fractions (u of the depth, v of the front width), as the port uses.
    PointD Top(double u, double v) const {
        return {u * D * std::sin(ALPHA) + v * C * std::cos(BETA),
                H() - I - u * D * std::cos(ALPHA) - v * C * std::sin(BETA)};
    }
    double H() const { return Q.y; }
};

// Up to eight corners in device points (the longest shape, the outline, has seven).
struct DevicePoints {
    POINT pts[8];
    int n = 0;
    DevicePoints(std::initializer_list<PointD> points) {
        for (PointD p : points)
            if (n < 8) pts[n++] = ToPoint(p);
    }
};

CRegion PolygonRegion(std::initializer_list<PointD> points) {
    const DevicePoints dp(points);
    return CRegion(CreatePolygonRgn(dp.pts, dp.n, WINDING));
}

void FillPolygon(HDC hdc, std::initializer_list<PointD> points, COLORREF cr) {
    const DevicePoints dp(points);
    CBrush brush(CreateSolidBrush(cr));
    CSelectObject sel(hdc, brush);
    Polygon(hdc, dp.pts, dp.n);
}

void DrawPolyline(HDC hdc, std::initializer_list<PointD> points) {
    const DevicePoints dp(points);
    ::Polyline(hdc, dp.pts, dp.n);
}

COLORREF LightTint(COLORREF c) {
    auto tint = [](int v) { return v < 105 ? v + 150 : 255; };
    return RGB(tint(GetRValue(c)), tint(GetGValue(c)), tint(GetBValue(c)));
}

COLORREF Blend(COLORREF light, COLORREF c, int j, int n) {
    auto mix = [&](int l, int v) { return l + (v - l) * j / n; };
    return RGB(mix(GetRValue(light), GetRValue(c)), mix(GetGValue(light), GetGValue(c)),
               mix(GetBValue(light), GetBValue(c)));
}

enum GradientKind { GRADIENT_DOWN_RIGHT, GRADIENT_ROWS, GRADIENT_UP_RIGHT };

// Draws a gradient image of cx x cy and copies it, clipped to the region, to (x, y).
void GradientFill(HDC hdc, GradientKind kind, int cx, int cy, int x, int y, HRGN hClip, COLORREF light, COLORREF c,
                  bool bStriped, HPEN hGreyPen) {
    if (cx <= 0 || cy <= 0) return;
    CCreatedDC dcImage(CreateCompatibleDC(hdc));
    CBitmap bmp(CreateCompatibleBitmap(hdc, cx, cy));
    if (!dcImage.Get() || !bmp.Get()) return;
    CSelectObject selBitmap(dcImage, bmp);
    const int n = kind == GRADIENT_ROWS ? cy : cx + cy;
    for (int j = 1; j <= n; ++j) {
        CPen pen;
        if (!(bStriped && j % 2 == 1)) pen.Reset(CreatePen(PS_SOLID, 1, Blend(light, c, j, n)));
        CSelectObject selPen(dcImage, pen.Get() ? pen.Get() : hGreyPen);
        switch (kind) {
        case GRADIENT_DOWN_RIGHT:  // from the lower left corner to the upper right
            MoveToEx(dcImage, j - 1 - cy, 0, nullptr);
            LineTo(dcImage, j + 1, cy + 1);
            break;
        case GRADIENT_ROWS:
            MoveToEx(dcImage, 0, j - 1, nullptr);
            LineTo(dcImage, cx, j - 1);
            break;
        case GRADIENT_UP_RIGHT:  // from the upper left corner to the lower right
            MoveToEx(dcImage, 0, j - 1, nullptr);
            LineTo(dcImage, j, -1);
            break;
        }
    }
    SelectClipRgn(hdc, hClip);
    BitBlt(hdc, x, y, cx, cy, dcImage, 0, 0, SRCCOPY);
    SelectClipRgn(hdc, nullptr);
}

void DrawInnerLines(HDC hdc, const TankShape& t) {
    DrawPolyline(hdc, {t.A1, t.Q1, t.R1});
    DrawPolyline(hdc, {t.Q1, t.Q});
    const double cb = std::cos(BETA), sb = std::sin(BETA);
    for (double f : {0.25, 0.5, 0.75}) {
        PointD p{t.Q.x, t.H() - f * t.I};
        DrawPolyline(hdc, {p, {p.x + TICK_LENGTH * t.C * cb, p.y - TICK_LENGTH * t.C * sb}});
    }
}

struct PortBoxes {
    RECT port, highlight;
};

PortBoxes PortOf(const TankShape& t) {
    auto box = [&](double u1, double v1, double u2, double v2) {
        POINT a = ToPoint(t.Top(u1, v1)), b = ToPoint(t.Top(u2, v2));
        return RECT{a.x, a.y, b.x, b.y};
    };
    return {box(0.25, 2.0 / 30, 0.75, 4.0 / 30), box(0.5, 3.0 / 30, 0.625, 4.0 / 30)};
}

void OutlinePort(HDC hdc, const PortBoxes& port) {
    CSelectObject sel(hdc, GetStockObject(NULL_BRUSH));
    Ellipse(hdc, port.port.left, port.port.top, port.port.right, port.port.bottom);
    Ellipse(hdc, port.highlight.left, port.highlight.top, port.highlight.right, port.highlight.bottom);
}

// The colours a tank is drawn in.
struct TankColors {
    COLORREF crInk;    // the ink's own colour
    COLORREF crBody;   // the empty part
    COLORREF crFlat;   // the liquid without gradients, and the port
    COLORREF crLight;  // the light end of the liquid's gradients
};

// The liquid: flat on a palette display, else its three faces in gradients.
void DrawLiquid(HDC hdc, const TankShape& t, const TankColors& colors, bool bStriped, HPEN hGreyPen) {
    if (GetDeviceCaps(hdc, BITSPIXEL) <= 8) {
        FillPolygon(hdc, {t.Rm, t.R, t.Q, t.A, t.Am, t.Bm}, colors.crFlat);
        return;
    }
    const double ca = std::cos(ALPHA), sa = std::sin(ALPHA), cb = std::cos(BETA), sb = std::sin(BETA);
    CRegion surface = PolygonRegion({t.Am, t.Bm, t.Rm, t.Qm});
    GradientFill(hdc, GRADIENT_DOWN_RIGHT, int(t.C * cb + t.D * sa + 1), int(t.D * ca + t.C * sb + 1), 0, int(t.Bm.y),
                 surface, colors.crLight, colors.crInk, bStriped, hGreyPen);
    CRegion side = PolygonRegion({t.A, t.Am, t.Qm, t.Q});
    GradientFill(hdc, GRADIENT_ROWS, int(t.D * sa + 1), int(t.D * ca + t.w + 1), 0, int(t.Am.y), side, colors.crLight,
                 colors.crInk, bStriped, hGreyPen);
    CRegion front = PolygonRegion({t.Q, t.Qm, t.Rm, t.R});
    GradientFill(hdc, GRADIENT_UP_RIGHT, int(t.C * cb + 1), int(t.C * sb + t.w + 1), int(t.Q.x), int(t.Rm.y), front,
                 colors.crLight, colors.crInk, bStriped, hGreyPen);
}

void FillPort(HDC hdc, const PortBoxes& port, const TankColors& colors) {
    {
        CBrush brInk(CreateSolidBrush(colors.crFlat));
        CSelectObject sel(hdc, brInk);
        Ellipse(hdc, port.port.left, port.port.top, port.port.right, port.port.bottom);
    }
    CBrush brBody(CreateSolidBrush(colors.crBody));
    CSelectObject sel(hdc, brBody);
    Ellipse(hdc, port.highlight.left, port.highlight.top, port.highlight.right, port.highlight.bottom);
}

// Inner edges, scale ticks and the port's outline with the selected pen; on black ink they are
// white where they cross the liquid.
void DrawInnerEdges(HDC hdc, const TankShape& t, const PortBoxes& port, int iLevel, COLORREF crInk, bool bStriped,
                    HPEN hWhitePen) {
    CRegion liquid = PolygonRegion({t.Rm, t.R, t.Q, t.A, t.Am, t.Bm});
    if (crInk != RGB(0, 0, 0)) {
        DrawInnerLines(hdc, t);
        if (iLevel != 0) {
            SelectClipRgn(hdc, liquid);
            OutlinePort(hdc, port);
            SelectClipRgn(hdc, nullptr);
        }
        return;
    }
    CRegion above = iLevel == 0 ? PolygonRegion({t.A, t.A1, t.B1, t.R1, t.R, t.Q})
                                : PolygonRegion({t.Rm, t.R1, t.B1, t.A1, t.Am, t.Bm});
    SelectClipRgn(hdc, above);
    DrawInnerLines(hdc, t);
    SelectClipRgn(hdc, nullptr);
    if (!bStriped && iLevel != 0) {
        SelectObject(hdc, hWhitePen);
        SelectClipRgn(hdc, liquid);
        DrawInnerLines(hdc, t);
        OutlinePort(hdc, port);
        SelectClipRgn(hdc, nullptr);
    }
}

// The low-ink or empty mark in the bottom right corner.
void DrawTankMark(HDC hdc, InkMeterState& st, int W, int H) {
    const int iCmd = st.iLastCommand;
    if (!st.bShown ||
        !(iCmd == INKCMD_TANK_LOW || iCmd == INKCMD_TANK_EMPTY || (iCmd == INKCMD_TANK_MARK && st.bMarkOn))) {
        return;
    }
    const bool bLow = iCmd == INKCMD_TANK_LOW || (iCmd == INKCMD_TANK_MARK && st.iMarkVariant == 0);
    int iImageHeight = 0;
    if (ChooseInkMark(st, bLow ? INK_MARK_LOW : INK_MARK_EMPTY, W, 0, &iImageHeight))
        DrawInkMark(hdc, st, W - st.iMarkSize, H - iImageHeight);
}

}  // namespace

void DrawInkTank(HDC hdc, InkMeterState& st, int W, int H) {
    if (W < 2 || H < 2) return;
    const int iLevel = st.Level(st.iSlot);
    const double m = iLevel / 100.0;
    const TankShape t(W, H, m);
    const bool bStriped = st.iLastCommand == INKCMD_TANK_MARK;
    const COLORREF c = st.InkColor(st.iType);
    auto dull = [](int v) { return 50 + v * 155 / 255; };
    const TankColors colors{c, bStriped ? RGB(0xC8, 0xC8, 0xC8) : RGB(0xFF, 0xFF, 0xFF),
                            bStriped ? RGB(dull(GetRValue(c)), dull(GetGValue(c)), dull(GetBValue(c))) : c,
                            LightTint(c)};
    CPen penBlack(CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
    CPen penWhite(CreatePen(PS_SOLID, 1, RGB(0xFF, 0xFF, 0xFF)));
    CPen penGrey(CreatePen(PS_SOLID, 1, GREY_LINE));
    HGDIOBJ hOldPen = SelectObject(hdc, penGrey);

    // Above the liquid (the whole tank when empty).
    if (iLevel == 0)
        FillPolygon(hdc, {t.A, t.A1, t.B1, t.R1, t.R, t.Q}, colors.crBody);
    else
        FillPolygon(hdc, {t.Rm, t.R1, t.B1, t.A1, t.Am, t.Bm}, colors.crBody);
    if (iLevel != 0) DrawLiquid(hdc, t, colors, bStriped, penGrey);

    // The liquid surface and the back edge above it.
    if (iLevel != 100) {
        DrawPolyline(hdc, {t.Am, t.Qm, t.Rm, t.Bm, t.Am});
        DrawPolyline(hdc, {t.Bm, t.B1});
    }

    const PortBoxes port = PortOf(t);
    FillPort(hdc, port, colors);
    if (!bStriped) SelectObject(hdc, penBlack);
    DrawInnerEdges(hdc, t, port, iLevel, c, bStriped, penWhite);

    // The outline.
    SelectObject(hdc, bStriped ? penGrey.Get() : penBlack.Get());
    DrawPolyline(hdc, {t.A, t.A1, t.B1, t.R1, t.R, t.Q, t.A});
    SelectObject(hdc, hOldPen);
    DrawTankMark(hdc, st, W, H);
}
