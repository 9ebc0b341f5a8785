// A level bar drawn over a static control of a dialog: a filled part in the bar colour and an
// unfilled part in the back colour, filling from one of four sides. The owner writes value,
// limits, direction and colours and calls UpdateBar after each change.
#pragma once
#include <windows.h>

#include "CControlSubclass.h"

class CLevelBar {
public:
    CLevelBar();
    virtual ~CLevelBar() = default;
    CLevelBar(const CLevelBar&) = delete;
    CLevelBar& operator=(const CLevelBar&) = delete;

    virtual void Paint(HDC hdc);
    virtual void OnSize();

    // Takes the control when given; then subclasses the object's window.
    void Attach(HWND hControl);
    // Recomputes the filled and unfilled rectangles; with bRedraw the control is invalidated.
    void UpdateBar(BOOL bRedraw);

    enum Direction { FROM_LEFT = 0, FROM_TOP = 1, FROM_RIGHT = 2, FROM_BOTTOM = 3 };

    HWND m_hWnd = nullptr;
    int m_iValue = 0;
    int m_bEmpty = 1;
    int m_iMaximum = 100;
    int m_iMinimum = 0;  // below the maximum; a bar without a range is drawn empty
    int m_iDirection = FROM_LEFT;
    COLORREF m_crBar;
    COLORREF m_crBack;
    RECT m_rcFilled{};
    RECT m_rcUnfilled{};
    RECT m_rcClient{};

protected:
    LRESULT WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    CControlSubclass m_subclass;
};
