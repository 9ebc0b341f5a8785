// The support pane: one button that opens the driver's support address.
#pragma once
#include "CBaseView.h"

class CSupportView : public CBaseView {
public:
    BOOL Initialize(HWND hDlg, HMODULE hModule, const ViewNames& names) override;
    BOOL Enable(BOOL bEnable) override;
    BOOL Show(BOOL bShow) override;
    void SetViewStatus(const CPrinterStatus*, const CProgressInfo&) override {}
    BOOL ShowWindow(BOOL bShow) { return Show(bShow); }

    // Set by the window before the first layout: ".HTM" can be opened, and the support
    // address is not empty.
    BOOL m_bEnableFlag = FALSE;
    BOOL m_bShowFlag = FALSE;

protected:
    std::span<const int> MovedItems() const override;
};
