/*
 * Places and switches the dialog controls of one pane. Controls are reached through Item, whose
 * cache Initialize empties for the new dialog, so Initialize has to run first. SetBand fixes the
 * pane's starting origin, and MoveTo later shifts the controls by their distance from the origin
 * last stored. Enable and Show only store flags here; ApplyItemFlags combines those with a
 * control's own bits.
 */
#include "CBaseView.h"

#include "ModuleState.h"
#include "WindowText.h"

BOOL CBaseView::Initialize(HWND hDlg, HMODULE hModule, const ViewNames&) {
    m_hDlg = hDlg;
    m_hModule = hModule;
    m_items.clear();
    return TRUE;
}

HWND CBaseView::Item(int iId) const {
    if (!m_hDlg) return nullptr;
    for (const auto& [iKnown, hItem] : m_items) {
        if (iKnown == iId) return hItem;
    }
    HWND hItem = GetDlgItem(m_hDlg, iId);
    // A failed lookup is kept as null too, so a control created later under that id stays unknown
    // until Initialize clears the list.
    m_items.emplace_back(iId, hItem);
    return hItem;
}

BOOL CBaseView::Enable(BOOL bEnable) {
    const BOOL bOld = m_bEnabled;
    m_bEnabled = bEnable;
    return bOld;
}

BOOL CBaseView::Show(BOOL bShow) {
    const BOOL bOld = m_bVisible;
    m_bVisible = bShow;
    return bOld;
}

void CBaseView::GetSize(int* pcx, int* pcy) const {
    if (pcx) *pcx = m_rcBand.right - m_rcBand.left;
    if (pcy) *pcy = m_rcBand.bottom - m_rcBand.top;
}

void CBaseView::MoveTo(int x, int y) {
    // Moves are relative: from an origin of (0, 40), MoveTo(0, 100) shifts each listed control
    // down by 60, and repeating the call shifts nothing.
    const int dx = x - m_x;
    const int dy = y - m_y;
    if (dx || dy) {
        for (int iId : MovedItems()) {
            if (HWND hItem = Item(iId)) MoveItem(hItem, dx, dy);
        }
    }
    m_x = x;
    m_y = y;
}

BOOL CBaseView::MoveItem(HWND hControl, int dx, int dy) const {
    RECT rc;
    GetWindowRect(hControl, &rc);
    MapWindowPoints(nullptr, m_hDlg, reinterpret_cast<POINT*>(&rc), 2);
    SetWindowPos(hControl, nullptr, rc.left + dx, rc.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

RECT CBaseView::ItemRect(int iId) const {
    RECT rc{};
    HWND hItem = Item(iId);
    if (!hItem) return rc;
    GetWindowRect(hItem, &rc);
    MapWindowPoints(nullptr, m_hDlg, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

int CBaseView::ItemTop(int iId) const { return Item(iId) ? ItemRect(iId).top : -1; }

int CBaseView::MarkerTop(int iMarker) const {
    const int iTop = ItemTop(iMarker);
    if (HWND hMarker = Item(iMarker)) ShowWindow(hMarker, SW_HIDE);
    return iTop < 0 ? 0 : iTop;
}

void CBaseView::SetBand(int iTop, int iBottom) {
    RECT rcClient{};
    GetClientRect(m_hDlg, &rcClient);
    // A bottom above the top gives an empty band: 200 and 150 become 200 to 200, a height of 0
    // instead of -50.
    m_rcBand = {0, iTop, rcClient.right, iBottom < iTop ? iTop : iBottom};
    m_x = 0;
    m_y = iTop;
}

void CBaseView::ShowItem(int iId, BOOL bShow) const {
    if (HWND hItem = Item(iId)) ShowWindow(hItem, bShow ? SW_SHOW : SW_HIDE);
}

void CBaseView::EnableItemWindow(int iId, BOOL bEnable) const {
    HWND hItem = Item(iId);
    // Both sides are negated to compare truth values, since a BOOL may hold any non-zero number.
    if (hItem && !IsWindowEnabled(hItem) != !bEnable) EnableWindow(hItem, bEnable);
}

void CBaseView::SetItemText(int iId, LPCWSTR lpszText) const {
    if (HWND hItem = Item(iId)) SetChangedWindowText(hItem, lpszText);
}

void CBaseView::ApplyItemFlags(int iId, UINT uFlags) const {
    // With flags 3 in an enabled but hidden pane, the control is enabled and hidden.
    EnableItemWindow(iId, (uFlags & 1) && m_bEnabled);
    ShowItem(iId, (uFlags & 2) && m_bVisible);
}

HMODULE CBaseView::ImageModule() const {
    HMODULE hBitmap = GetBitmapModuleHandle();
    return hBitmap ? hBitmap : m_hModule;
}
