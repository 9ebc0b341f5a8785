// A label's 10-point "MS Sans Serif" font, heavy when asked; made once, deleted with the object.
#pragma once
#include <windows.h>

class CLabelFont {
public:
    CLabelFont() = default;
    CLabelFont(HWND hWnd, BOOL bHeavy) : m_hWnd(hWnd), m_bHeavy(bHeavy) {}
    virtual ~CLabelFont();
    CLabelFont(const CLabelFont&) = delete;
    CLabelFont& operator=(const CLabelFont&) = delete;

    // Makes the font once and sets it on the window; FALSE when there is no window.
    BOOL Apply();

    HWND m_hWnd = nullptr;
    HFONT m_hFont = nullptr;
    BOOL m_bHeavy = FALSE;
};

// Character height of a point size on the parent window's device context.
int FontHeightForParent(HWND hWnd, int iPoints);
