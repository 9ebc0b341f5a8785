/*
 * Holds a label's font and colours, starting from the system button colours; SetBackColor replaces
 * colour and brush together so that text background and surrounding area match.
 */
#include "CTextStyle.h"

#include "CLabelFont.h"

CTextStyle::CTextStyle()
    : m_crText(GetSysColor(COLOR_BTNTEXT)), m_crBack(GetSysColor(COLOR_BTNFACE)), m_strFaceName(L"MS Sans Serif") {}

BOOL CTextStyle::ApplyFont() {
    return ApplyLabelFont(m_hWnd, m_hWnd ? GetParent(m_hWnd) : nullptr, m_font, m_iPointSize, m_iWeight,
                          m_bItalic ? TRUE : FALSE, m_strFaceName);
}

void CTextStyle::SetBackColor(BYTE red, BYTE green, BYTE blue) {
    m_crBack = RGB(red, green, blue);
    m_backBrush.Reset(CreateSolidBrush(m_crBack));
}
