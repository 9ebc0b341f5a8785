#include "BuyInkLink.h"

#include "StatusWindowDefs.h"

void SetUpBuyInkLink(COwnerDrawButton& link, HWND hButton) {
    link.Attach(hButton);
    if (!link.m_hWnd) return;
    if (!link.m_hFaceBrush) link.m_hFaceBrush = CreateSolidBrush(kBuyInkLinkColor);
    link.m_strText.LoadString(IDS_BUY_INK);
    link.m_iWeight = FW_BOLD;
    link.ApplyFont();
}
