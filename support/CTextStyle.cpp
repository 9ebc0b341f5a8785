/*
 * Keeps the font, colours and background brush of one control, starting from the system's button
 * colours, and deletes both GDI objects at its end.
 */
#include "CTextStyle.h"

#include "CLabelFont.h"

CTextStyle::CTextStyle()
    : m_crText(GetSysColor(COLOR_BTNTEXT)), m_crBack(GetSysColor(COLOR_BTNFACE)), m_strFaceName(L"MS Sans Serif") {}

CTextStyle::~CTextStyle() {
    if (m_hFont) DeleteObject(m_hFont);
    if (m_hBackBrush) DeleteObject(m_hBackBrush);
}

BOOL CTextStyle::ApplyFont() {
    if (!m_hWnd) return FALSE;
    // The font is created once and sent again by later calls.
    if (!m_hFont)
        m_hFont = CreateFontW(FontHeightForParent(m_hWnd, m_iPointSize), 0, 0, 0, m_iWeight, m_bItalic ? TRUE : FALSE,
                              FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                              DEFAULT_PITCH | FF_SWISS, m_strFaceName);
    // WM_SETFONT does not hand over ownership, so this object must outlive the window's use of the
    // font.
    SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), FALSE);
    return TRUE;
}

void CTextStyle::SetBackColor(BYTE red, BYTE green, BYTE blue) {
    m_crBack = RGB(red, green, blue);
    if (m_hBackBrush) DeleteObject(m_hBackBrush);
    m_hBackBrush = CreateSolidBrush(m_crBack);
}
