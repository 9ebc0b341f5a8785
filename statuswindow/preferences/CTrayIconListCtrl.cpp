/*
 * Shows the icons as list view items and paints icons and selection frames itself, over what the
 * list view has drawn. Attach comes first, since the other methods work on its window. The
 * enabled, selected and focus setters only store values: ShowEnabled or ShowDisabled rebuilds the
 * items, and a repaint, as Refresh requests, brings out a new selection or focus. Item i always
 * stands for image i.
 */
#include "CTrayIconListCtrl.h"

#include <algorithm>

#include "GdiObjects.h"
#include "Owners.h"

namespace {

constexpr int kIconSize = 32;
constexpr int kFrames = 5;
constexpr int kScrollLimit = 4;  // fewer images than this stand in one row without scrolling

// Works on each channel separately and rounds down: 240 and 255 give 247.
COLORREF Average(COLORREF a, COLORREF b) {
    return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2, (GetBValue(a) + GetBValue(b)) / 2);
}

}  // namespace

void CTrayIconListCtrl::Attach(HWND hList) {
    m_hList = hList;
    m_subclass.Attach(hList, this, &CTrayIconListCtrl::SubclassProc);
}

int CTrayIconListCtrl::ImageCount() const { return m_images.Get() ? ImageList_GetImageCount(m_images.Get()) : 0; }

void CTrayIconListCtrl::Initialize(HMODULE hBitmapModule) {
    LONG_PTR style = GetWindowLongPtrW(m_hList, GWL_STYLE);
    // LVS_ICON is 0, so clearing the type bits is what selects the icon view. Sharing the image
    // list keeps the control from destroying it, as m_images owns it.
    style &= ~static_cast<LONG_PTR>(LVS_TYPEMASK | LVS_AUTOARRANGE);
    style |= LVS_ICON | LVS_SINGLESEL | LVS_SHAREIMAGELISTS;
    SetWindowLongPtrW(m_hList, GWL_STYLE, style);
    m_images.Reset(ImageList_Create(kIconSize, kIconSize, ILC_COLOR32 | ILC_MASK, 5, 1));
    for (int i = 0; i < kIconCount; ++i) {
        const CIconOwner icon(static_cast<HICON>(LoadImageW(hBitmapModule, MAKEINTRESOURCEW(IDI_FIRST_ICON + i),
                                                            IMAGE_ICON, kIconSize, kIconSize, LR_DEFAULTCOLOR)));
        // The image list takes a copy, so the icon can be freed at once. One that fails to load is
        // skipped and later ones move up, which is why the other methods go by ImageCount.
        if (icon) ImageList_AddIcon(m_images.Get(), icon.Get());
    }
    SendMessageW(m_hList, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(m_images.Get()));
    if (m_bEnabled)
        ShowEnabled();
    else
        ShowDisabled();
}

void CTrayIconListCtrl::ShowEnabled() {
    SendMessageW(m_hList, LVM_DELETEALLITEMS, 0, 0);
    SendMessageW(m_hList, LVM_SETBKCOLOR, 0, GetSysColor(COLOR_WINDOW));
    const int iCount = ImageCount();
    const bool bOneRow = iCount > 0 && iCount < kScrollLimit;
    RECT rc{};
    GetClientRect(m_hList, &rc);
    // Equal gaps before, between and after the icons: a width of 200 with 3 images gives (200 -
    // 96) / 4 = 26, placing them at 26, 84 and 142.
    const int iGap = bOneRow ? (rc.right - iCount * kIconSize) / (iCount + 1) : 0;
    if (bOneRow) {
        SetWindowLongPtrW(m_hList, GWL_STYLE, GetWindowLongPtrW(m_hList, GWL_STYLE) | LVS_NOSCROLL);
        // One row: the list view's own arrangement keeps the items where they are put below.
        SendMessageW(m_hList, LVM_SETICONSPACING, 0, MAKELPARAM(iGap + kIconSize, rc.bottom));
    }
    for (int i = 0; i < iCount; ++i) {
        LVITEMW item{};
        item.mask = LVIF_IMAGE | LVIF_TEXT | LVIF_STATE;
        item.iItem = i;
        item.iImage = i;
        item.pszText = const_cast<LPWSTR>(L"");
        item.state = item.stateMask = i == m_iSelected ? LVIS_SELECTED : 0;
        SendMessageW(m_hList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    if (bOneRow) {
        // Positions can only be set once the items exist, hence the second loop.
        const int iTop = (rc.bottom - kIconSize) / 2;
        for (int i = 0; i < iCount; ++i) {
            SendMessageW(m_hList, LVM_SETITEMPOSITION, i, MAKELPARAM(iGap + i * (iGap + kIconSize), iTop));
        }
    }
    RedrawWindow(m_hList, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    Refresh();
}

void CTrayIconListCtrl::ShowDisabled() {
    SendMessageW(m_hList, LVM_DELETEALLITEMS, 0, 0);
    SendMessageW(m_hList, LVM_SETBKCOLOR, 0, Average(GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_WINDOW)));
    RedrawWindow(m_hList, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    Refresh();
}

void CTrayIconListCtrl::Refresh() {
    const int iCount = static_cast<int>(SendMessageW(m_hList, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < iCount; ++i) SendMessageW(m_hList, LVM_UPDATE, i, 0);
    InvalidateRect(m_hList, nullptr, TRUE);
}

void CTrayIconListCtrl::PaintSelection(HDC hdc) const {
    if (!m_bEnabled) return;
    RECT rcClient{};
    GetClientRect(m_hList, &rcClient);
    const int iItems = static_cast<int>(SendMessageW(m_hList, LVM_GETITEMCOUNT, 0, 0));
    // After ShowDisabled there are no items, and an item without an image has nothing to draw.
    const int iCount = std::min(ImageCount(), iItems);
    CBrush highlight(CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT)));
    CBrush window(CreateSolidBrush(GetSysColor(COLOR_WINDOW)));
    for (int i = 0; i < iCount; ++i) {
        RECT rcIcon{};
        // The message reads from this field which part of the item is wanted, then overwrites the
        // rectangle, so it is set anew for each item.
        rcIcon.left = LVIR_ICON;
        if (!SendMessageW(m_hList, LVM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&rcIcon))) continue;
        const int cx = (rcIcon.left + rcIcon.right) / 2;
        const int cy = (rcIcon.top + rcIcon.bottom) / 2;
        // One pixel larger than the icon on each side: a centre of 50 gives 33 to 67, with the
        // icon drawn at 34.
        RECT rcSquare{cx - (kIconSize / 2 + 1), cy - (kIconSize / 2 + 1), cx + kIconSize / 2 + 1,
                      cy + kIconSize / 2 + 1};
        ImageList_Draw(m_images.Get(), i, hdc, rcSquare.left + 1, rcSquare.top + 1, ILD_NORMAL);
        const bool bSelected = i == m_iSelected;
        RECT rcFrame = rcSquare;
        for (int f = 0; f < kFrames; ++f) {
            // The frames are one pixel wide and grow outwards. The outer two mark the selection,
            // the inner three join in only with the focus. All others are painted in the window
            // colour, which wipes out an earlier highlight.
            const bool bOuter = f >= kFrames - 2;
            const bool bHighlight = bSelected && (bOuter || m_bFocus);
            FrameRect(hdc, &rcFrame, bHighlight ? highlight : window);
            // Not enlarged after the last round, so rcFrame still holds the outermost frame for
            // the strip below.
            if (f < kFrames - 1) InflateRect(&rcFrame, 1, 1);
        }
        if (bSelected) {
            // Clears what the list view painted under the icon, down to the client edge, starting
            // on the outermost frame's last row.
            RECT rcBelow{rcFrame.left, rcFrame.bottom - 1, rcFrame.right, rcClient.bottom};
            FillRect(hdc, &rcBelow, window);
        }
    }
}

LRESULT CTrayIconListCtrl::SubclassProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg != WM_PAINT) return m_subclass.Forward(hWnd, uMsg, wParam, lParam);
    // The list view paints into the same context first: it fills its item boxes, which would
    // cover frames drawn before it.
    CPaintDC dc(hWnd);
    // Given a context in wParam, the list view draws into it instead of beginning a paint of its
    // own, for which CPaintDC has left no update region.
    const LRESULT lResult = m_subclass.Forward(hWnd, WM_PAINT, reinterpret_cast<WPARAM>(dc.Get()), 0);
    PaintSelection(dc);
    return lResult;
}
