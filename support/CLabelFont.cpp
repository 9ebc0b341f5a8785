/*
 * Creates a label's font on the first Apply and reuses it on later calls.
 */
#include "CLabelFont.h"

#include "GdiObjects.h"

int FontHeightForParent(HWND hWnd, int iPoints) {
    CWindowDC dc(GetParent(hWnd));
    // The minus sign asks for character height instead of cell height: 10 points at 96 dots per
    // inch give -13. Without a device context 96 is assumed.
    return -MulDiv(iPoints, dc.Get() ? GetDeviceCaps(dc, LOGPIXELSY) : 96, 72);
}

CLabelFont::~CLabelFont() {
    if (m_hFont) DeleteObject(m_hFont);
}

BOOL CLabelFont::Apply() {
    if (!m_hWnd) return FALSE;
    if (!m_hFont)
        m_hFont = CreateFontW(FontHeightForParent(m_hWnd, 10), 0, 0, 0, m_bHeavy ? 900 : 0, FALSE, FALSE, FALSE,
                              DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                              DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
    SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), FALSE);
    return TRUE;
}
