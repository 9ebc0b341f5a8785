/*
 * Makes a font on first use, keeps it in the caller's CFont and sets it on the window.
 */
#include "CLabelFont.h"

#include "GdiObjects.h"

BOOL ApplyLabelFont(HWND hWnd, HWND hDcWindow, CFont& font, int iPoints, int iWeight, BOOL bItalic, LPCWSTR lpszFace) {
    if (!hWnd) return FALSE;
    // A font already held is reused as it is, whatever size, weight or face this call asks for.
    if (!font.Get()) {
        CWindowDC dc(hDcWindow);
        // Negative means character height: 10 points at 96 dpi give -13.
        const int iHeight = -MulDiv(iPoints, dc.Get() ? GetDeviceCaps(dc, LOGPIXELSY) : 96, 72);
        font.Reset(CreateFontW(iHeight, 0, 0, 0, iWeight, bItalic, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, PROOF_QUALITY, DEFAULT_PITCH | FF_SWISS, lpszFace));
    }
    SendMessageW(hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font.Get()), FALSE);
    return TRUE;
}

BOOL CLabelFont::Apply() {
    return ApplyLabelFont(m_hWnd, m_hWnd ? GetParent(m_hWnd) : nullptr, m_font, 10, m_bHeavy ? 900 : 0, FALSE,
                          L"MS Sans Serif");
}
