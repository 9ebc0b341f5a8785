// A label's 10-point "MS Sans Serif" font, heavy when asked; made once, deleted with the object.
#pragma once
#include <windows.h>

#include "GdiObjects.h"

class CLabelFont {
public:
    CLabelFont() = default;
    CLabelFont(HWND hWnd, BOOL bHeavy) : m_hWnd(hWnd), m_bHeavy(bHeavy) {}
    virtual ~CLabelFont() = default;
    CLabelFont(const CLabelFont&) = delete;
    CLabelFont& operator=(const CLabelFont&) = delete;

    // Makes the font once and sets it on the window; FALSE when there is no window.
    BOOL Apply();

    HWND m_hWnd = nullptr;
    CFont m_font;
    BOOL m_bHeavy = FALSE;
};

// The font of the labels and owner-drawn buttons: makes the font once (iPoints on the device
// context of hDcWindow, or at 96 dpi without one; proof quality, swiss pitch) and sets it on hWnd
// without redrawing. FALSE when there is no window.
BOOL ApplyLabelFont(HWND hWnd, HWND hDcWindow, CFont& font, int iPoints, int iWeight, BOOL bItalic, LPCWSTR lpszFace);
