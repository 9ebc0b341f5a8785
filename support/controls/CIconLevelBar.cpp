/*
 * Paints the level bar first and the icon after it, so the icon stays on top at any level.
 */
#include "CIconLevelBar.h"

#include "ImageModule.h"

void CIconLevelBar::Paint(HDC hdc) {
    CLevelBar::Paint(hdc);
    if (!m_bShowIcon) return;
    RECT rc;
    GetClientRect(m_hWnd, &rc);
    DrawResourceIcon(hdc, ImageModuleOr(m_hModule), m_iIconId, rc.right / 2 - m_iIconWidth / 2, m_iIconTop,
                     m_iIconWidth, m_iIconHeight);
}
