// The ink-order dialog's half-dial gauge: a grey half ellipse on its base line, a black needle
// resting along the left half of the base line and a black hub, laid over a placeholder item.
#pragma once
#include <windows.h>

#include "CCriticalLock.h"
#include "CRemainInkView.h"

// The gauge's layout in the window's client coordinates.
struct SectorGeometry {
    int cx = 0, cy = 0;  // centre of the base line
    int rx = 0, ry = 0;  // radii
    RECT box{};          // bounding box of the ellipse
    POINT left{}, right{};
    POINT needle{};          // needle end
    bool hasNeedle = false;  // no needle (nor hub) while a radius is 0
};

// The layout for a client rectangle, in integer arithmetic.
SectorGeometry ComputeSectorGeometry(const RECT& rcClient);

class CSectorGraph : public CRemainInkView {
public:
    static constexpr int kPlaceholderId = 31002;
    static constexpr COLORREF kOutline = RGB(0, 0, 0);
    static constexpr COLORREF kFill = RGB(0x99, 0x99, 0x99);
    static constexpr COLORREF kNeedle = RGB(0, 0, 0);
    static constexpr COLORREF kHub = RGB(0, 0, 0);

    explicit CSectorGraph(HINSTANCE hModule);
    ~CSectorGraph() override;

    // Hides the dialog's placeholder item, creates the graph over it and makes it the graph
    // that paints. FALSE (placeholder left hidden) when the class or window cannot be made.
    BOOL Create(HWND hDlg);
    const SectorGeometry& GetGeometry() const { return m_geometry; }

private:
    void OnPaint(HDC hdc) override;

    SectorGeometry m_geometry;
    CCriticalLock m_lock;
};
