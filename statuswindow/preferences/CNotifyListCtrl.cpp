/*
 * Runs a two-column report list of statuses that can be switched on and off. The state lives in
 * the row's image index, 0 or 1, and is repeated as text in the second column; SetState changes
 * both together and GetState reads the image. Initialize must come before AddItem, which needs its
 * columns and texts, and AdjustColumnWidths belongs after the rows, since it measures them. Mouse
 * clicks and the space bar both end in Toggle.
 */
#include "CNotifyListCtrl.h"

#include <algorithm>

#include "GdiObjects.h"

namespace {

constexpr int kStateImageWidth = 16;
constexpr COLORREF kStateImageMask = RGB(0, 0, 128);

LVITEMW ItemOf(int iItem, UINT uMask) {
    LVITEMW item{};
    item.mask = uMask;
    item.iItem = iItem;
    return item;
}

}  // namespace

void CNotifyListCtrl::Initialize() {
    m_strOn.LoadString(IDS_ON, m_hResource);
    m_strOff.LoadString(IDS_OFF, m_hResource);
    // The bitmap is cut into images 16 pixels wide, and pixels of the mask colour become
    // transparent. Image 0 stands for off and image 1 for on.
    m_images.Reset(ImageList_LoadImageW(m_hBitmap, MAKEINTRESOURCEW(IDB_STATES), kStateImageWidth, 1, kStateImageMask,
                                        IMAGE_BITMAP, 0));
    LONG_PTR style = GetWindowLongPtrW(m_hList, GWL_STYLE);
    // The view type is a number, not separate bits, so the old one must be cleared: LVS_SMALLICON
    // (2) combined with LVS_REPORT (1) would give LVS_LIST (3).
    style &= ~static_cast<LONG_PTR>(LVS_TYPEMASK | LVS_AUTOARRANGE);
    // LVS_SHAREIMAGELISTS keeps the control from destroying the image list, which m_images owns.
    style |= LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER | LVS_SHAREIMAGELISTS;
    SetWindowLongPtrW(m_hList, GWL_STYLE, style);
    SendMessageW(m_hList, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(m_images.Get()));

    RECT rc{};
    GetClientRect(m_hList, &rc);
    CWStr strItem, strState;
    strItem.LoadString(IDS_COLUMN_ITEM, m_hResource);
    strState.LoadString(IDS_COLUMN_STATE, m_hResource);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = const_cast<LPWSTR>(static_cast<LPCWSTR>(strItem));
    column.cx = 0;
    SendMessageW(m_hList, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    column.pszText = const_cast<LPWSTR>(static_cast<LPCWSTR>(strState));
    column.cx = (rc.right - rc.left) / 3;
    column.iSubItem = 1;
    SendMessageW(m_hList, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&column));
}

// Measures in pixels with the font selected in hdc, so the caller has to select the list's font
// first.
int CNotifyListCtrl::TextWidth(HDC hdc, LPCWSTR lpszText) const {
    SIZE size{};
    GetTextExtentPoint32W(hdc, lpszText, static_cast<int>(wcslen(lpszText)), &size);
    return size.cx;
}

void CNotifyListCtrl::AdjustColumnWidths() {
    CWindowDC dc(m_hList);
    CSelectObject font(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(m_hList, WM_GETFONT, 0, 0)));
    CWStr strItem, strState;
    strItem.LoadString(IDS_COLUMN_ITEM, m_hResource);
    strState.LoadString(IDS_COLUMN_STATE, m_hResource);
    const int iMargin = TextWidth(dc, L"HH");
    const int iStateNeed =
        std::max({TextWidth(dc, m_strOn), TextWidth(dc, m_strOff), TextWidth(dc, strState)}) + iMargin;
    int iItemNeed = TextWidth(dc, strItem);
    WCHAR szText[MAX_PATH];
    for (int i = 0; i < GetCount(); ++i) {
        LVITEMW item = ItemOf(i, LVIF_TEXT);
        item.pszText = szText;
        item.cchTextMax = MAX_PATH;
        szText[0] = L'\0';
        SendMessageW(m_hList, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
        RECT rcIcon{};
        // LVM_GETITEMRECT reads from left which rectangle is wanted, then overwrites the structure
        // with the answer.
        rcIcon.left = LVIR_ICON;
        SendMessageW(m_hList, LVM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&rcIcon));
        iItemNeed = std::max(iItemNeed, TextWidth(dc, szText) + static_cast<int>(rcIcon.right - rcIcon.left));
    }
    iItemNeed += iMargin;
    RECT rc{};
    GetClientRect(m_hList, &rc);
    const int iWidth = rc.right - rc.left;
    // If space is short, the state column keeps its full need and the item column is cut.
    // Otherwise the spare width is halved: with 300 in all, 160 for items and 60 for states, 80
    // are left over, giving columns of 200 and 100.
    int iItemWidth = iWidth - iStateNeed;
    if (iWidth >= iItemNeed + iStateNeed) iItemWidth = iItemNeed + (iWidth - iItemNeed - iStateNeed) / 2;
    SendMessageW(m_hList, LVM_SETCOLUMNWIDTH, 0, iItemWidth);
    SendMessageW(m_hList, LVM_SETCOLUMNWIDTH, 1, iWidth - iItemWidth);
}

int CNotifyListCtrl::AddItem(LPCWSTR lpszText, int iState, int iStatusNo) {
    LVITEMW item = ItemOf(GetCount(), LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM);
    item.pszText = const_cast<LPWSTR>(lpszText);
    item.iImage = iState == 1 ? 1 : 0;
    item.lParam = iStatusNo;
    const int iItem = static_cast<int>(SendMessageW(m_hList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    // Inserting a row fills only its first column; SetState adds the on or off text. A failed
    // insert returns -1 and skips this.
    if (iItem >= 0) SetState(iItem, item.iImage);
    return iItem;
}

int CNotifyListCtrl::GetCount() const { return static_cast<int>(SendMessageW(m_hList, LVM_GETITEMCOUNT, 0, 0)); }

// The structure starts zeroed, so a row that cannot be read counts as off.
int CNotifyListCtrl::GetState(int iItem) const {
    LVITEMW item = ItemOf(iItem, LVIF_IMAGE);
    SendMessageW(m_hList, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    return item.iImage;
}

int CNotifyListCtrl::GetStatusNo(int iItem) const {
    LVITEMW item = ItemOf(iItem, LVIF_PARAM);
    SendMessageW(m_hList, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    return static_cast<int>(item.lParam);
}

void CNotifyListCtrl::SetState(int iItem, int iState) {
    LVITEMW item = ItemOf(iItem, LVIF_IMAGE);
    // Any state but 1 is stored as 0, which Toggle relies on when it computes 1 - state.
    item.iImage = iState == 1 ? 1 : 0;
    SendMessageW(m_hList, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    LVITEMW text = ItemOf(iItem, LVIF_TEXT);
    text.iSubItem = 1;
    text.pszText = const_cast<LPWSTR>(static_cast<LPCWSTR>(item.iImage == 1 ? m_strOn : m_strOff));
    SendMessageW(m_hList, LVM_SETITEMTEXTW, iItem, reinterpret_cast<LPARAM>(&text));
}

void CNotifyListCtrl::Toggle(int iItem) { SetState(iItem, 1 - GetState(iItem)); }

void CNotifyListCtrl::OnClick(const NMITEMACTIVATE* pClick) {
    if (!pClick) return;
    LVHITTESTINFO hit{};
    hit.pt = pClick->ptAction;
    const int iItem = static_cast<int>(SendMessageW(m_hList, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    // Only a hit on the icon or label switches a row; a click on empty space gives -1 and changes
    // nothing.
    if (iItem >= 0 && (hit.flags & (LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON))) Toggle(iItem);
}

void CNotifyListCtrl::OnKeyDown(const NMLVKEYDOWN* pKey) {
    if (!pKey || pKey->wVKey != VK_SPACE) return;
    // The search starts before the first row and resumes after each hit. Toggling leaves the
    // selection alone, so the loop ends; with LVS_SINGLESEL it finds at most one row.
    for (int i = -1; (i = static_cast<int>(SendMessageW(m_hList, LVM_GETNEXTITEM, i, LVNI_SELECTED))) >= 0;) Toggle(i);
}
