// The ink-order dialog (template 140 of the driver's resource library): a heading, the main
// message naming the low cartridges, a picture, the ink levels (ink meters, the half-dial graph
// or a level bar) and three buttons: buy (the shop), remind me later (the next lower border) and
// cancel (the reminder off until the status window clears it). A check box switches the
// low-ink reminder on or off for the printer. Modeless with its own message loop.
#pragma once
#include <windows.h>

#include <array>

#include "CBaseDlg.h"
#include "CIconLevelBar.h"
#include "CInkOrderInfo.h"
#include "CLabelFont.h"
#include "COwnerDrawButton.h"
#include "CPictureCtrl.h"
#include "CSectorGraph.h"
#include "CTextStyle.h"
#include "InkMeterControl.h"

class CInkOrderDialog : public CBaseDlg {
public:
    static constexpr WORD IDD = 140;
    static constexpr int IDC_SHUTOFF_TEXT = 31000;
    static constexpr int IDC_MESSAGE = 31001;
    static constexpr int IDC_GRAPH_LABEL1 = 31003;
    static constexpr int IDC_GRAPH_LABEL2 = 31004;
    static constexpr int IDC_LEVEL_BAR = 31005;
    static constexpr int IDC_SINGLE_METER = 31010;
    static constexpr int IDC_CARTRIDGE_METER = 31011;  // tank i is item 31011 + i
    static constexpr int IDC_BUY = 31020;
    static constexpr int IDC_REMIND_LATER = 31021;
    static constexpr int IDC_CANCEL = 31023;
    static constexpr int IDC_ENABLE_POPUP = 31036;
    static constexpr int IDC_INK1_NAME = 31040;
    static constexpr int IDC_INK2_NAME = 31041;
    static constexpr int IDC_PICTURE = 31083;
    static constexpr int IDC_HEADING = 31084;
    static constexpr int IDC_INK_NAME0 = 31449;         // + i: name of ink i
    static constexpr int IDC_INK_SECOND_LINE0 = 31469;  // + i: second line of ink i

    // The resource module becomes the dialog's module and the current string module.
    explicit CInkOrderDialog(HMODULE hResource);
    ~CInkOrderDialog() override = default;

    int Run() override { return RunModeless(); }
    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

    CInkOrderInfo& Info() { return m_info; }
    // The tanks set up by the last meter set-up (at most six).
    int TankCount() const { return m_iTanks; }

    // The printer answers with the model ID of the information (compared without case).
    BOOL CheckModelID(LPCWSTR lpszPrinter);
    // Fills the information from a status read of its own; FALSE when the printer cannot be read.
    BOOL ReadStatusFromPrinter();

private:
    BOOL OnInitDialog();
    void OnBuyNowBtn();
    void OnRemindLater();
    void OnCancel();
    INT_PTR OnCommand(WORD wId);
    INT_PTR OnDrawItem(const DRAWITEMSTRUCT* pItem);
    INT_PTR OnCtlColorStatic(HDC hdc, HWND hControl);
    INT_PTR OnCtlColorDlg(HWND hWindow) const;

    void SetupPicture();
    void SetupHeadingAndBuyButton();
    BOOL DetermineLevelsPresent();
    void DecideShutOffState();
    BOOL SetupMeters(BOOL bLevelsPresent);
    void UpdateMeters(BOOL bLevelsPresent);
    void SetHeadingText();
    void SetupButtons();
    void SaveIoEnablePopup();
    // Sends an ink meter command; a null record sends none.
    void SendMeter(int iItem, int iCommand, InkMeterData* pData) const;
    BOOL HasItem(int iItem) const { return GetDlgItem(m_hWnd, iItem) != nullptr; }
    void SetItemText(int iItem, LPCWSTR lpszText) const;
    CWStr InkName(int iPosition) const;

    CInkOrderInfo m_info;
    std::array<int, kOrderInks> m_secondLine{};
    CSectorGraph m_graph;
    CLabelFont m_graphLabels[2];
    CIconLevelBar m_levelBar;
    CPictureCtrl m_picture;
    CTextStyle m_heading;
    COwnerDrawButton m_buyButton;
    int m_iTanks = 0;
};

// Runs the ink-order dialog from the resource module for the record: 2 for every way of leaving
// it, -1 when it cannot start, 2 when either argument is null or the information cannot be built.
int ExpInkOrderDoModal(HMODULE hResource, const InkOrderDlgParam* pParam);

class CInkOrderDlgCall {
public:
    // Loads the resource library and runs the dialog; 2 without a path or library.
    static int DoModal(LPCWSTR lpszResourcePath, const InkOrderDlgParam* pParam);
};
