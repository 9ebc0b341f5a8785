/*
 * Paints the level bar and then, when asked, an icon over it.
 */
#include "CIconLevelBar.h"

#include "ImageModule.h"

void CIconLevelBar::Paint(HDC hdc) {
    CLevelBar::Paint(hdc);
    if (!m_bShowIcon) return;
    HICON hIcon = static_cast<HICON>(LoadImageW(ImageModuleOr(m_hModule), MAKEINTRESOURCEW(m_iIconId), IMAGE_ICON,
                                                m_iIconWidth, m_iIconHeight, LR_DEFAULTCOLOR));
    if (!hIcon) return;
    RECT rc;
    GetClientRect(m_hWnd, &rc);
    // Centred across: a client width of 200 and an icon width of 32 give 100 - 16 = 84.
    DrawIconEx(hdc, rc.right / 2 - m_iIconWidth / 2, m_iIconTop, hIcon, m_iIconWidth, m_iIconHeight, 0, nullptr, DI_NORMAL);
    // Loaded anew at each paint without LR_SHARED, so it must be destroyed here.
    DestroyIcon(hIcon);
}
