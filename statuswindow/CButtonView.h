// The buttons pane: the main button (id 1), the sub button and the buy-ink link.
#pragma once
#include "CBaseView.h"
#include "COwnerDrawButton.h"

class CButtonView : public CBaseView {
public:
    BOOL Initialize(HWND hDlg, HMODULE hModule, const ViewNames& names) override;
    BOOL Enable(BOOL bEnable) override;
    BOOL Show(BOOL bShow) override;
    BOOL SetDefaultFocus() override;
    void SetViewStatus(const CPrinterStatus*, const CProgressInfo&) override {}
    void DrawItem(UINT uId, const DRAWITEMSTRUCT* pItem) override;

    // Captions the buttons with the two string ids; a button whose string does not load (or
    // id 0) is hidden. 1.
    int SetButtonTexts(UINT uMainId, UINT uSubId);

    int m_iLayoutState = 0;  // set by the view
    BOOL m_bLinkOn = FALSE;
    // The buy-ink link's caption (set by the window).
    void SetLinkText(LPCWSTR lpszText);
    const CWStr& LinkText() const { return m_BuyInkLink.m_strText; }
    BOOL IsMainShown() const { return m_bMainShown; }
    BOOL IsSubShown() const { return m_bSubShown; }

protected:
    std::span<const int> MovedItems() const override;

private:
    BOOL CaptionButton(int iId, UINT uStringId);

    COwnerDrawButton m_BuyInkLink;
    BOOL m_bMainShown = FALSE;
    BOOL m_bSubShown = FALSE;
};
