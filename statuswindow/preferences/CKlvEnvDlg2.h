// The monitoring preferences of printers whose driver offers the maker's cartridge ordering
// (dialog template 101): CKlvEnvDlg with up to three more boxes: whether the ink-order
// reminder may pop up, whether the promotion banner shows, whether the ink pop-up check runs.
#pragma once
#include <windows.h>

#include "CKlvEnvDlg.h"

class CKlvEnvDlg2 : public CKlvEnvDlg {
public:
    static constexpr WORD IDD = 101;
    static constexpr int IDC_INKORDER_POPUP = 31036;
    static constexpr int IDC_BANNER = 31037;
    static constexpr int IDC_ENVCHECK = 31038;
    static constexpr UINT IDS_BANNER = 250;
    static constexpr UINT IDS_ENVCHECK = 260;

    BOOL GetFromReg() override;
    BOOL SetToReg() override;
    void ExchangeControls(int iDirection) override;
    INT_PTR DoModal() override;

protected:
    BOOL OnInitDialog() override;
    const HelpIdRow* HelpTable() const override;
    DWORD HelpIdAt(POINT ptScreen) const override;

private:
    // The driver's ink-order key "Software\Zorva\<driver> IO_URL" of the local machine exists;
    // its EnablePopup (0 when absent) in *pdwEnablePopup when given.
    BOOL FindInkOrderKey(DWORD* pdwEnablePopup) const;

    BOOL m_bInkOrderKeyMissing = FALSE;
    BOOL m_bPromotionHidden = FALSE;
    BOOL m_bBannerEnabled = FALSE;
    BOOL m_bIoEnablePopup = FALSE;
    BOOL m_bGetBanner = FALSE;
    BOOL m_bEnvCheckAbsent = TRUE;
    BOOL m_bEnvCheck = TRUE;
};
