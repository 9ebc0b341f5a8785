/*
 * Lays out the support button in the band between the support and ink tank markers, and combines
 * the pane's state with the window's two flags.
 */
#include "CSupportView.h"

#include "StatusWindowDefs.h"

namespace {
constexpr int kItems[] = {IDC_SUPPORT_BTN};
}

BOOL CSupportView::Initialize(HWND hDlg, HMODULE hModule, const ViewNames& names) {
    CBaseView::Initialize(hDlg, hModule, names);
    const int iTop = MarkerTop(IDC_MARK_SUPPORT);
    SetBand(iTop, MarkerTop(IDC_MARK_INKTANK));
    return TRUE;
}

std::span<const int> CSupportView::MovedItems() const { return kItems; }

BOOL CSupportView::Enable(BOOL bEnable) {
    const BOOL bOld = CBaseView::Enable(bEnable);
    // The flags are read only during these calls; changing one later needs another Enable or Show.
    EnableItemWindow(IDC_SUPPORT_BTN, bEnable && m_bEnableFlag);
    return bOld;
}

BOOL CSupportView::Show(BOOL bShow) {
    const BOOL bOld = CBaseView::Show(bShow);
    ShowItem(IDC_SUPPORT_BTN, bShow && m_bShowFlag);
    return bOld;
}
