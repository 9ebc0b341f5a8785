/*
 * Paints a bitmap resource over a subclassed static control and steps its frames and blinking
 * icons from one shared timer. SetAnimation and SetOverlayIcon change the state and start the
 * timer when it is needed; OnTimer advances the state and invalidates the control, and the next
 * WM_PAINT makes Paint read the current bitmap id from the module again. Paint checks the
 * resource, fits the window to it, copies it directly or through DrawTransparent, and draws the
 * icons last so that they lie on top. The window must be known before an animation is set, as
 * StartTimer does nothing without one.
 */
#include "CPictureCtrl.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "GdiObjects.h"
#include "ImageModule.h"
#include "TransparentCopy.h"

namespace {

const int PALETTE_COLORS = 256;

// A DIB resource checked against its size: header, colour table and bits all lie inside.
struct DibResource {
    const BITMAPINFO* pInfo = nullptr;
    const BYTE* pBits = nullptr;
    int iColors = 0;
};

bool ReadDibResource(HINSTANCE hModule, int iId, DibResource& dib) {
    HRSRC hRes = FindResourceW(hModule, MAKEINTRESOURCEW(iId), MAKEINTRESOURCEW(2) /* RT_BITMAP */);
    if (!hRes) return false;
    const DWORD dwSize = SizeofResource(hModule, hRes);
    HGLOBAL hData = LoadResource(hModule, hRes);
    const BYTE* p = hData ? static_cast<const BYTE*>(LockResource(hData)) : nullptr;
    if (!p || dwSize < sizeof(BITMAPINFOHEADER)) return false;
    const auto* bih = reinterpret_cast<const BITMAPINFOHEADER*>(p);
    // Width and height are held to 16384 so that the size sums below cannot overflow. A negative
    // height, which means rows stored from the top down, is accepted.
    if (bih->biSize < sizeof(BITMAPINFOHEADER) || bih->biSize > dwSize || bih->biWidth <= 0 || bih->biHeight == 0 ||
        bih->biWidth > 0x4000 || bih->biHeight > 0x4000 || bih->biHeight < -0x4000 || bih->biPlanes != 1)
        return false;
    if (bih->biCompression != BI_RGB && bih->biCompression != BI_BITFIELDS) return false;
    const int iBits = bih->biBitCount;
    if (iBits != 1 && iBits != 4 && iBits != 8 && iBits != 16 && iBits != 24 && iBits != 32) return false;
    int iColors = static_cast<int>(bih->biClrUsed);
    // A zero biClrUsed stands for the full table at up to 8 bits, so 4 bits give 16 colours. A
    // huge count turns negative in the cast and is refused below.
    if (iColors == 0 && iBits <= 8) iColors = 1 << iBits;
    if (iColors < 0 || iColors > PALETTE_COLORS) return false;
    // With BI_BITFIELDS a plain 40-byte header is followed by three DWORD colour masks, which push
    // the bits 12 bytes further; larger headers hold the masks themselves.
    const DWORD dwMasks = bih->biCompression == BI_BITFIELDS && bih->biSize == sizeof(BITMAPINFOHEADER) ? 12 : 0;
    const unsigned long long ullHeader =
        bih->biSize + dwMasks + static_cast<unsigned long long>(iColors) * sizeof(RGBQUAD);
    // Rows are padded to whole DWORDs: 10 pixels of 24 bits are 240 bits, which round up to 8
    // DWORDs or 32 bytes.
    const unsigned long long ullStride = ((static_cast<unsigned long long>(bih->biWidth) * iBits + 31) / 32) * 4;
    const unsigned long long ullHeight = bih->biHeight < 0 ? -static_cast<long long>(bih->biHeight) : bih->biHeight;
    if (ullHeader + ullStride * ullHeight > dwSize) return false;
    dib.pInfo = reinterpret_cast<const BITMAPINFO*>(p);
    dib.pBits = p + ullHeader;
    dib.iColors = iColors;
    return true;
}

// A logical palette from a 256-colour bitmap's colour table, for palette displays only.
HPALETTE PaletteFor(HDC hdc, const DibResource& dib) {
    const int iBits = GetDeviceCaps(hdc, BITSPIXEL);
    if (dib.iColors != PALETTE_COLORS || iBits < 5 || iBits > 8 || !(GetDeviceCaps(hdc, RASTERCAPS) & RC_PALETTE))
        return nullptr;
    // Has the layout of LOGPALETTE, whose own entry array is declared with a single element, but
    // with room for the full table.
    struct {
        WORD wVersion;
        WORD wCount;
        PALETTEENTRY entries[PALETTE_COLORS];
    } pal{0x300, PALETTE_COLORS, {}};
    const auto* pColors =
        reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(dib.pInfo) + dib.pInfo->bmiHeader.biSize);
    for (int i = 0; i < PALETTE_COLORS; ++i)
        pal.entries[i] = {pColors[i].rgbRed, pColors[i].rgbGreen, pColors[i].rgbBlue, 0};
    return CreatePalette(reinterpret_cast<const LOGPALETTE*>(&pal));
}

}  // namespace

void CPictureCtrl::Attach(HWND hControl, BOOL bTransparent) {
    m_bTransparent = bTransparent;
    if (hControl) m_hWnd = hControl;
    if (m_hWnd) m_subclass.Attach(m_hWnd, this, &CPictureCtrl::WndProc);
}

void CPictureCtrl::StopAnimation() {
    PauseTimer();
    m_pFrames.reset();
    m_iFrameCount = m_iCurrentFrame = 0;
}

void CPictureCtrl::PauseTimer() {
    if (m_uTimer && m_hWnd) KillTimer(m_hWnd, m_uTimer);
    m_uTimer = 0;
}

void CPictureCtrl::ResumeTimer() {
    // A still picture without a blinking overlay needs no ticks, so the call then leaves the timer
    // off.
    if (m_pFrames || (m_overlay.iIconId && m_overlay.bBlink)) StartTimer();
}

void CPictureCtrl::ShowBitmap(int iId) {
    if (iId == m_iBitmapId) return;
    m_iBitmapId = iId;
    if (m_hWnd) InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CPictureCtrl::StartTimer() {
    if (!m_uTimer && m_hWnd) m_uTimer = SetTimer(m_hWnd, TIMER_ID, m_iPeriod, nullptr);
}

BOOL CPictureCtrl::SetAnimation(int iCount, const int* pIds) {
    if (!pIds) return FALSE;
    // This frees the old frame list, so pIds must not point into m_pFrames.
    StopAnimation();
    if (iCount <= 0) return TRUE;
    if (iCount == 1) {
        ShowBitmap(pIds[0]);
        return TRUE;
    }
    m_pFrames.reset(new (std::nothrow) int[iCount]);
    if (!m_pFrames) {
        ShowBitmap(pIds[iCount - 1]);
        return FALSE;
    }
    std::copy(pIds, pIds + iCount, m_pFrames.get());
    m_iFrameCount = iCount;
    m_iCurrentFrame = 0;
    ShowBitmap(pIds[0]);
    StartTimer();
    return TRUE;
}

void CPictureCtrl::SetOverlayIcon(const OverlayIcon* pIcon) {
    m_overlay = pIcon ? *pIcon : OverlayIcon{};
    if (!m_overlay.bBlink) {
        // Running frames still need the shared timer, so it is stopped only when there is no
        // animation.
        if (!m_pFrames && m_uTimer && m_hWnd) {
            KillTimer(m_hWnd, m_uTimer);
            m_uTimer = 0;
        }
        m_bOverlayShown = m_overlay.iIconId != 0;
        if (m_hWnd) InvalidateRect(m_hWnd, nullptr, TRUE);
    } else {
        StartTimer();
    }
}

void CPictureCtrl::OnTimer() {
    bool bChanged = false;
    if (m_overlay.iIconId && m_overlay.bBlink) {
        m_bOverlayShown = !m_bOverlayShown;
        bChanged = true;
    }
    if (m_pFrames && m_iFrameCount > 0) {
        // The index wraps, so three frames run 0, 1, 2, 0. The id is written directly instead of
        // through ShowBitmap, so that one invalidation at the end covers the frame and both icons.
        m_iCurrentFrame = (m_iCurrentFrame + 1) % m_iFrameCount;
        m_iBitmapId = m_pFrames[m_iCurrentFrame];
        bChanged = true;
    }
    if (m_iBlinkIconId) {
        m_bBlinkState = !m_bBlinkState;
        bChanged = true;
    }
    if (bChanged) InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CPictureCtrl::Paint() {
    CPaintDC dc(m_hWnd);
    const HINSTANCE hModule = ImageModuleOr(m_hModule);
    DibResource dib;
    if (!ReadDibResource(hModule, m_iBitmapId, dib)) return;
    CPalette palette(PaletteFor(dc, dib));
    HPALETTE hOldPalette = palette.Get() ? SelectPalette(dc, palette, FALSE) : nullptr;
    if (palette.Get()) RealizePalette(dc);

    const BITMAPINFOHEADER& bih = dib.pInfo->bmiHeader;
    RECT rcWindow, rcClient;
    GetWindowRect(m_hWnd, &rcWindow);
    GetClientRect(m_hWnd, &rcClient);
    // The difference between window and client size is the border, added so that the client area
    // matches the bitmap: a 100-pixel bitmap in a window 64 wide with a client width of 60 gives
    // 104.
    const int cx = bih.biWidth + (rcWindow.right - rcWindow.left) - rcClient.right;
    const int cy = std::abs(bih.biHeight) + (rcWindow.bottom - rcWindow.top) - rcClient.bottom;
    SetWindowPos(m_hWnd, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    {
        CBitmap bitmap(CreateDIBitmap(dc, &bih, CBM_INIT, dib.pBits, dib.pInfo, DIB_RGB_COLORS));
        if (bitmap.Get()) {
            if (m_bTransparent) {
                DrawTransparent(dc, bitmap);
            } else {
                CCreatedDC dcMem(CreateCompatibleDC(dc));
                CSelectObject sel(dcMem, bitmap);
                BitBlt(dc, 0, 0, m_iWidth, m_iHeight, dcMem, 0, 0, SRCCOPY);
            }
        }
    }
    // The old palette goes back into the DC before the new one is destroyed at the end of the
    // function, since a palette should not be deleted while selected.
    if (hOldPalette) SelectPalette(dc, hOldPalette, FALSE);

    if (m_bBlinkState && m_iBlinkIconId && m_hBlinkIcon)
        DrawIconEx(dc, 0, 0, m_hBlinkIcon.Get(), 0, 0, 0, nullptr, DI_NORMAL);
    if (m_bOverlayShown)
        DrawResourceIcon(dc, hModule, m_overlay.iIconId, m_overlay.x, m_overlay.y, m_overlay.iWidth, m_overlay.iHeight);
}

void CPictureCtrl::DrawTransparent(HDC hdc, HBITMAP hBitmap) {
    RECT rc;
    GetClientRect(m_hWnd, &rc);
    if (m_hBackBrush) {
        FillRect(hdc, &rc, m_hBackBrush);
    } else {
        CBrush brFace(CreateSolidBrush(GetSysColor(COLOR_BTNFACE)));
        FillRect(hdc, &rc, brFace);
    }
    // The picture on magenta, so that the area beyond the bitmap is transparent too.
    CCreatedDC dcColor(CreateCompatibleDC(hdc));
    CCreatedDC dcPicture(CreateCompatibleDC(hdc));
    // Made compatible with the target DC, not with dcColor: a new memory DC holds a monochrome
    // bitmap, and a bitmap matched to it would lose the colours.
    CBitmap color(CreateCompatibleBitmap(hdc, m_iWidth, m_iHeight));
    if (!dcColor.Get() || !dcPicture.Get() || !color.Get()) return;
    CSelectObject selColor(dcColor, color);
    {
        CBrush brMagenta(CreateSolidBrush(TRANSPARENT_COLOR));
        RECT rcImage{0, 0, m_iWidth, m_iHeight};
        FillRect(dcColor, &rcImage, brMagenta);
        // The inner scope takes the caller's bitmap out of dcPicture again as soon as it is
        // copied, while the colour bitmap stays selected for the masking below.
        CSelectObject selPicture(dcPicture, hBitmap);
        BitBlt(dcColor, 0, 0, m_iWidth, m_iHeight, dcPicture, 0, 0, SRCCOPY);
    }
    CBitmap mask(MakeColorMask(dcColor, m_iWidth, m_iHeight, TRANSPARENT_COLOR));
    // Where the mask is set the first operation leaves the background as it is, elsewhere SRCCOPY
    // copies the picture. Not every device supports MaskBlt, so a failure, like a missing mask,
    // falls back to TransparentCopy.
    const DWORD dwKeepWhereMaskIsSet = MAKEROP4(0x00AA0029, SRCCOPY);
    if (!mask.Get() || !MaskBlt(hdc, 0, 0, m_iWidth, m_iHeight, dcColor, 0, 0, mask, 0, 0, dwKeepWhereMaskIsSet))
        TransparentCopy(hdc, 0, 0, m_iWidth, m_iHeight, dcColor, TRANSPARENT_COLOR);
}

LRESULT CPictureCtrl::WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_PAINT)
        Paint();
    else if (uMsg == WM_TIMER && wParam == TIMER_ID)
        OnTimer();
    return m_subclass.Forward(hWnd, uMsg, wParam, lParam);
}
