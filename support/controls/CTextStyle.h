// Font and colours of a label: the owning dialog answers WM_CTLCOLORSTATIC for it with the text
// colour, the back colour and the back brush (or the button-face brush when there is none).
#pragma once
#include <windows.h>

#include "CWStr.h"
#include "GdiObjects.h"

class CTextStyle {
public:
    CTextStyle();
    virtual ~CTextStyle() = default;
    CTextStyle(const CTextStyle&) = delete;
    CTextStyle& operator=(const CTextStyle&) = delete;

    // Makes the font once and sets it on the window; FALSE when there is no window.
    BOOL ApplyFont();
    // Back colour from the three bytes; a new solid back brush replaces the old one.
    void SetBackColor(BYTE red, BYTE green, BYTE blue);

    HWND m_hWnd = nullptr;
    CFont m_font;
    int m_iWeight = 0;
    int m_iPointSize = 9;
    COLORREF m_crText;
    COLORREF m_crBack;
    CBrush m_backBrush;
    CWStr m_strFaceName;
    int m_bItalic = 0;
};
