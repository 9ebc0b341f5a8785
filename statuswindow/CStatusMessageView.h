// The status message pane: banner, status picture with its blinking icon, main and sub
// message, troubleshooting icon and button, and the current job's document name.
#pragma once
#include "CBaseView.h"
#include "CPictureCtrl.h"
#include "GdiObjects.h"

class CStatusMessageView : public CBaseView {
public:
    BOOL Initialize(HWND hDlg, HMODULE hModule, const ViewNames& names) override;
    void Destroy() override;
    BOOL Enable(BOOL bEnable) override;
    BOOL Show(BOOL bShow) override;
    void MoveTo(int x, int y) override;
    void SetViewStatus(const CPrinterStatus* pStatus, const CProgressInfo& progress) override;

    // 1 places the sub message below the document name, 2 over the document name's place
    // (which is hidden). 0 for a value above 5, else 1.
    int ShowButton(int iLayout);
    // For the pane's controls: bit 0 enables (with the pane enabled), bit 1 shows (with the
    // pane visible). 1 done, 0 for another control.
    int EnableItem(int iId, UINT uFlags);

    int GetButtonLayout() const { return m_iButtonLayout; }
    const CPictureCtrl& StatusPicture() const { return m_StatusPicture; }

protected:
    std::span<const int> MovedItems() const override;

private:
    void ApplyFlag(BOOL bFlag, void (CStatusMessageView::*pfnApply)(int, BOOL) const);
    void SetBlinkIcon(int iIconId);

    CPictureCtrl m_BannerPicture;
    CPictureCtrl m_StatusPicture;
    RECT m_rcSubMessage{};
    RECT m_rcSubMessageHigh{};
    CFont m_MainFont;
    int m_iButtonLayout = 0;
    BOOL m_bTrouble = FALSE;
    CWStr m_strLastSubMessage;
    int m_iLastBlinkIcon = 0;
    int m_iLastPicture = 0;
};
