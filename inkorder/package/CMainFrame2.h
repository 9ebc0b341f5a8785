// Version 2 of the cartridge package popup (template 129): picture and cartridge text from the
// resource library's ink table, and a button that opens the shop's page for the cartridge.
#pragma once
#include "CMainFrameBase.h"

namespace inkorder {

class CMainFrame2 : public CMainFrameBase {
public:
    static constexpr WORD IDD = 129;
    static constexpr UINT IDR_INK_TABLE = 31190;
    explicit CMainFrame2(const PackagePopupArgs& args) : CMainFrameBase(IDD, args) {}

    void AttachControls(HWND hWnd) override;
    // The shop's address: the template with the model ID, the cartridge text (both URL-encoded)
    // and the site number; empty when the site number is not all digits.
    CWStr ShopAddress() const;

protected:
    BOOL SelectInkInfo() override;
    BOOL OnVersionCommand(WORD wId) override;
    BOOL SetTexts() override;
    void EnableButtons(BOOL bEnable) override;

private:
    void OnOpenUrl();

    HWND m_hShop = nullptr;
};

}  // namespace inkorder
