// The progress pane: the current job's document, sheets, paper settings, remaining time,
// progress bar and print animation, with stop and pause buttons and the buy-ink link.
#pragma once
#include "CBaseView.h"
#include "CLevelBar.h"
#include "COwnerDrawButton.h"
#include "CPictureCtrl.h"

class CProgressView : public CBaseView {
public:
    BOOL Initialize(HWND hDlg, HMODULE hModule, const ViewNames& names) override;
    void Destroy() override;
    BOOL Enable(BOOL bEnable) override;
    BOOL Show(BOOL bShow) override;
    void SetViewStatus(const CPrinterStatus* pStatus, const CProgressInfo& progress) override;
    void DrawItem(UINT uId, const DRAWITEMSTRUCT* pItem) override;

    // As CStatusMessageView::EnableItem, for the pane's controls.
    int EnableItem(int iId, UINT uFlags);
    // The buy-ink link is offered (set by the window).
    BOOL m_bLinkOn = FALSE;
    // The buy-ink link's caption (set by the window).
    void SetLinkText(LPCWSTR lpszText);
    const CWStr& LinkText() const { return m_BuyInkLink.m_strText; }

    const CLevelBar& ProgressBar() const { return m_ProgressBar; }
    const CPictureCtrl& Animation() const { return m_Animation; }

protected:
    std::span<const int> MovedItems() const override;

private:
    void ShowPaperTexts(const struct ProgressData& data);
    void ShowTime(const struct ProgressData& data);
    void ShowProgress(const struct ProgressData& data);
    void ShowPause(const struct ProgressData& data);

    CPictureCtrl m_Banner;
    CPictureCtrl m_Animation;
    CLevelBar m_ProgressBar;
    COwnerDrawButton m_BuyInkLink;
    WORD m_wPaperIds[3] = {0xFFFF, 0xFFFF, 0xFFFF};
};
