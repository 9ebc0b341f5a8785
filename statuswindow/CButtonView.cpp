/*
 * Drives two push buttons and the ink link of one band. SetButtonTexts captions the buttons and
 * remembers which of them have a text; Enable and Show combine that with the pane's flag and with
 * m_iLayoutState, where only states 1 and 2 let the buttons through. After a change of the state
 * or of m_bLinkOn they have to be called again for the controls to follow.
 */
#include "CButtonView.h"

#include "BuyInkLink.h"
#include "StatusWindowDefs.h"

namespace {
constexpr int kItems[] = {IDC_SUB_BTN, IDC_MAIN_BTN, IDC_BUYINK_LINK};
}

BOOL CButtonView::Initialize(HWND hDlg, HMODULE hModule, const ViewNames& names) {
    CBaseView::Initialize(hDlg, hModule, names);
    SetUpBuyInkLink(m_BuyInkLink, Item(IDC_BUYINK_LINK));
    m_bMainShown = TRUE;
    m_bSubShown = FALSE;
    const int iTop = MarkerTop(IDC_MARK_BUTTONS);
    SetBand(iTop, MarkerTop(IDC_MARK_TIPS));
    return TRUE;
}

std::span<const int> CButtonView::MovedItems() const { return kItems; }

BOOL CButtonView::CaptionButton(int iId, UINT uStringId) {
    CWStr strCaption;
    // The caption alone decides here: the button is shown and enabled at once, whatever the pane's
    // flags or the layout state say.
    const BOOL bShown = uStringId != 0 && strCaption.LoadString(uStringId);
    EnableItemWindow(iId, bShown);
    ShowItem(iId, bShown);
    if (bShown) SetItemText(iId, strCaption);
    return bShown;
}

int CButtonView::SetButtonTexts(UINT uMainId, UINT uSubId) {
    m_bMainShown = CaptionButton(IDC_MAIN_BTN, uMainId);
    m_bSubShown = CaptionButton(IDC_SUB_BTN, uSubId);
    return 1;
}

BOOL CButtonView::Enable(BOOL bEnable) {
    const BOOL bOld = CBaseView::Enable(bEnable);
    const BOOL bButtons = bEnable && (m_iLayoutState == 1 || m_iLayoutState == 2);
    EnableItemWindow(IDC_MAIN_BTN, bButtons && m_bMainShown);
    EnableItemWindow(IDC_SUB_BTN, bButtons && m_bSubShown);
    // Unlike the buttons, the link is enabled in every layout state; its showing in Show does
    // depend on the state.
    EnableItemWindow(IDC_BUYINK_LINK, bEnable);
    return bOld;
}

BOOL CButtonView::Show(BOOL bShow) {
    const BOOL bOld = CBaseView::Show(bShow);
    const BOOL bButtons = bShow && (m_iLayoutState == 1 || m_iLayoutState == 2);
    ShowItem(IDC_MAIN_BTN, bButtons && m_bMainShown);
    ShowItem(IDC_SUB_BTN, bButtons && m_bSubShown);
    ShowItem(IDC_BUYINK_LINK, bButtons && m_bLinkOn);
    return bOld;
}

BOOL CButtonView::SetDefaultFocus() {
    if (!m_bEnabled || !m_bVisible) return FALSE;
    // State 1 focuses the sub button and state 2 the main button; other states give 0, hence no
    // button and FALSE.
    const int iId = m_iLayoutState == 1 ? IDC_SUB_BTN : m_iLayoutState == 2 ? IDC_MAIN_BTN : 0;
    HWND hButton = iId ? Item(iId) : nullptr;
    if (!hButton || !IsWindowVisible(hButton)) return FALSE;
    SetFocus(hButton);
    return TRUE;
}

void CButtonView::DrawItem(UINT uId, const DRAWITEMSTRUCT* pItem) {
    if (uId == IDC_BUYINK_LINK) m_BuyInkLink.DrawItem(pItem);
}

void CButtonView::SetLinkText(LPCWSTR lpszText) {
    m_BuyInkLink.m_strText = lpszText;
    if (m_BuyInkLink.m_hWnd) InvalidateRect(m_BuyInkLink.m_hWnd, nullptr, TRUE);
}
