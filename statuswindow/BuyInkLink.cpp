/*
 * Dresses a dialog button as the buy-ink link; if attaching leaves no window, its face, caption
 * and font stay untouched.
 */
#include "BuyInkLink.h"

#include "StatusWindowDefs.h"

void SetUpBuyInkLink(COwnerDrawButton& link, HWND hButton) {
    link.Attach(hButton);
    if (!link.m_hWnd) return;
    if (!link.m_faceBrush.Get()) link.m_faceBrush.Reset(CreateSolidBrush(kBuyInkLinkColor));
    link.m_strText.LoadString(IDS_BUY_INK);
    link.m_iWeight = FW_BOLD;
    link.ApplyFont();
}
