// The cartridge warning dialog: tells the user which cartridges are not the maker's. Four
// variants share the layout machinery, buttons and messages and differ only in their template,
// strings, number of extra lines and, for the fourth, a how-to-buy button (DrakWarningVariants).
// Texts, colours, fonts and icon come from the resource library.
#pragma once
#include <windows.h>

#include <array>

#include "CBaseDlg.h"
#include "CDrakCartridgeInfo.h"
#include "CTextStyle.h"
#include "CWStr.h"
#include "GdiObjects.h"

class CProgressMeter;

// End values: confirmed, refused, ended because the print job moved on.
constexpr int DRAK_WARN_CONFIRM = 1;
constexpr int DRAK_WARN_REFUSE = 2;
constexpr int DRAK_WARN_JOB_MOVED = 16;

// Controls of the warning templates.
constexpr int IDC_DRAKWARN_CONFIRM = 32102;
constexpr int IDC_DRAKWARN_HELP = 32103;
constexpr int IDC_DRAKWARN_HOWTOBUY = 32104;
constexpr int IDC_DRAKWARN_TITLE = 32110;
constexpr int IDC_DRAKWARN_HIDDEN = 32111;
constexpr int IDC_DRAKWARN_EXTRA = 32112;      // to 32115
constexpr int IDC_DRAKWARN_CARTRIDGE = 32900;  // to 32905

struct DrakWarningVariant {
    WORD wTemplateId;
    UINT uTitle;      // S: the title; the extra lines follow from S + 2
    int nExtraLines;  // 3 or 4
    UINT uHelpFile;
    UINT uIconPosition;
    int iIconX, iIconY;  // default icon position
    UINT uLayout;        // L: icon size, L + 1 background
    UINT uStyle;         // T: T + 10k + 0..3 point size, weight, face, text colour of line group k
    BOOL bHowToBuy;
};
extern const DrakWarningVariant DrakWarningVariants[4];

class CDrakFY06WrDlg : public CBaseDlg {
public:
    // A variant 0 to 3 (anything else is 0).
    explicit CDrakFY06WrDlg(int iVariant);
    ~CDrakFY06WrDlg() override = default;

    // The variant that can be shown: the asked one when the resource library holds its template
    // (variants 1 to 3), else 0, whose template is not looked for.
    static int ChooseVariant(int iVariant);

    int Run() override { return RunModal(); }
    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    int GetVariant() const { return m_iVariant; }

    // Filled by the caller before the run.
    HWND m_hOwner = nullptr;                     // gets the meter's wait notice handed on
    int m_iHelp = 0;                             // 1: the help file may be offered
    SlotFlags m_SlotFlags{};                     // 1: the slot's cartridge is not the maker's
    CProgressMeter* m_pProgressMeter = nullptr;  // set during a print job

private:
    // Line groups: 0 title, 1 the six cartridge lines, 2 to 5 the extra lines.
    static constexpr int kLines = 12;  // title, hidden line, six cartridge lines, four extra lines

    BOOL OnInitDialog();
    void MakeMsgString();
    void MakeHelpPath();
    void ShowControls();
    void SetControlAttributes();
    void ApplyStyleStrings(CTextStyle& style, int iGroup) const;
    void OnPaint();
    void OnHelp() const;
    INT_PTR OnCommand(WORD wId);
    INT_PTR OnCtlColorStatic(HDC hDC, HWND hCtl);
    void EndWith(int iValue);
    CTextStyle* StyleOf(HWND hCtl);
    int LineId(int iLine) const;

    const DrakWarningVariant& m_Variant;
    int m_iVariant;
    HWND m_hSavedNotice = nullptr;
    std::array<CTextStyle, kLines> m_Styles;
    CWStr m_strTitle;
    std::array<CWStr, kCartridgeSlots> m_strNames;
    std::array<CWStr, 4> m_strExtra;
    BOOL m_bColorsSet = FALSE;
    CWStr m_strHelpPath;
    CGdiObject<HBRUSH> m_hBackBrush;
    POINT m_ptIcon{};
    SIZE m_sizeIcon{32, 32};
    CWStr m_strHowToBuy;
};
