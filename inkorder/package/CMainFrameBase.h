// The cartridge package popup: a small modeless dialog for one ink of one printer with the
// picture of the cartridge's retail package (item 31143), a button that prints it, a close
// button and a check box that stops the popup for this ink. CMainFrame (version 1, template
// 120) and CMainFrame2 (version 2, template 129, with a button to the shop) derive from it.
#pragma once
#include <windows.h>

#include "CBaseDlg.h"
#include "CTraceLog.h"
#include "CWStr.h"
#include "PackageInkTable.h"

// What a popup shows, from CallPackagePopUp.
struct PackagePopupArgs {
    CWStr printer, driver, port;
    CWStr inkNumber;  // two digits, as in the ink's record "PopupInk<nn>"
    CWStr state;      // "Low", "Low2" or "End"
    CWStr modelId;
    CWStr siteNumber;   // version 2
    CWStr urlTemplate;  // version 2: string 31139
    HMODULE hResource = nullptr;
    HMODULE hBitmaps = nullptr;
};

namespace inkorder {

class CMainFrameBase : public CBaseDlg {
public:
    static constexpr int IDC_PRINT = 31141;
    static constexpr int IDC_CLOSE = 31142;
    static constexpr int IDC_PICTURE = 31143;
    static constexpr int IDC_DONT_SHOW = 31144;
    static constexpr int IDC_SHOP = 31145;

    int Run() override { return RunModeless(); }
    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void AttachControls(HWND hWnd) override;

    int BitmapId() const { return m_wBitmapId; }
    POINT PictureOffset() const { return {m_iPictureX, m_iPictureY}; }
    const CWStr& CartridgeText() const { return m_strCartridgeText; }

    // The colour name of the ink's record ("BK" when absent); FALSE when the record does not open.
    static BOOL ReadInkColor(LPCWSTR lpszInkNumber, CWStr& strColor);

protected:
    CMainFrameBase(WORD wTemplateId, const PackagePopupArgs& args);

    // The picture (and text) of the ink; FALSE ends the popup.
    virtual BOOL SelectInkInfo() = 0;
    // Commands of the version's own buttons; FALSE for commands it does not know.
    virtual BOOL OnVersionCommand(WORD) { return FALSE; }
    // Caption and button texts; FALSE when a string is missing.
    virtual BOOL SetTexts();
    // The buttons disabled while the picture prints.
    virtual void EnableButtons(BOOL bEnable);

    BOOL SetItemString(int iItem, UINT uStringId);
    // The colour row of the ink's record (black's for an unknown name, logged); FALSE when
    // the record does not open.
    BOOL ReadPackageColor(PackageColor& out, CTraceLog& log) const;
    void OnOK();

    PackagePopupArgs m_args;
    CWStr m_strCartridgeText;
    WORD m_wBitmapId = 0;
    int m_iPictureX = 0, m_iPictureY = 0;
    HWND m_hPrint = nullptr, m_hClose = nullptr, m_hDontShow = nullptr;

private:
    BOOL OnInitDialog();
    INT_PTR OnCommand(WORD wId);
    void OnDrawItem(const DRAWITEMSTRUCT* pItem);
    void OnPrintImage();
    void OnPrintImageType1_2();
};

}  // namespace inkorder
