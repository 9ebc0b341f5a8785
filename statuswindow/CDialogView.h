// The body of the status window: owns the six panes and the cartridge information dialog,
// switches the window between its four layouts, stacks the visible panes and sizes the window
// to them, keeps the caption and passes every new status and progress record to the panes.
#pragma once
#include <windows.h>
#include <array>
#include <memory>
#include "CButtonView.h"
#include "CInkInfoDlg.h"
#include "CInkTankView.h"
#include "CProgressView.h"
#include "CStatusMessageView.h"
#include "CSupportView.h"
#include "CTipView.h"

class CDialogView {
public:
    // iInkCount: the model's INKCOLORNUM; uTipTickMs: the tip timer's period.
    explicit CDialogView(int iInkCount, UINT uTipTickMs = 3000);
    virtual ~CDialogView();
    CDialogView(const CDialogView&) = delete;
    CDialogView& operator=(const CDialogView&) = delete;

    // Registers the ink meter and track bar classes with the resource library (the template
    // uses them), so this comes before the dialog is created.
    static void RegisterControls(HMODULE hModule);
    // After the dialog is destroyed: the classes go before the library is freed.
    static void UnregisterControls(HMODULE hModule);

    BOOL Initialize(HWND hDlg, HMODULE hModule, const ViewNames& names);
    int SetViewStatus(const CPrinterStatus* pStatus, const CProgressInfo& progress);
    // Applies a layout; returns the previous one.
    int ChangeDialogType(int iType);
    void ChangeDialogSize();
    int ShowDialog(int iType = 0);
    CWStr MakeCaption() const;
    void DisableStopButton();
    void DisablePauseButton();
    void DestroyPanes();
    void DrawItem(UINT uId, const DRAWITEMSTRUCT* pItem);

    // The cartridge information dialog, run modally on the window's thread (its loop nests in
    // the window's): the dialog's result, or 0 when it is open already or the view has no window.
    int RunInkInfo(LPCWSTR lpszDataFile, LPCWSTR lpszPrinter);
    BOOL IsInkInfoOpen() const;
    // Ends an open cartridge information dialog.
    void CloseInkInfo();
    // Hands the status's cartridge codes (null: none) to an open cartridge information dialog.
    void SetInkInfoIcons(const WORD* pCodes);
    HWND GetInkInfoWindow() const;

    int GetDialogType() const { return m_iDialogType; }
    int GetWidth() const { return m_iWidth; }
    int GetHeight() const { return m_iHeight; }
    UINT GetMainButtonId() const { return m_uMainButton; }
    UINT GetSubButtonId() const { return m_uSubButton; }
    BOOL m_bVisible = TRUE;  // the window may be shown by ShowDialog

    CStatusMessageView m_StatusMessage;
    CProgressView m_Progress;
    CSupportView m_Support;
    CInkTankView m_InkTank;
    CButtonView m_Buttons;
    CTipView m_Tips;

private:
    void ApplyFrame(BOOL bMinimizable);
    void SetCloseEnabled(BOOL bEnabled);

    // In pane order: status message, progress, support, ink tank, buttons, tips.
    std::array<CBaseView*, 6> m_Panes;
    // Built with the window as its owner.
    std::unique_ptr<CInkInfoDlg> m_pInkInfo;
    HWND m_hDlg = nullptr;
    HMODULE m_hModule = nullptr;
    int m_iDialogType = 0;
    int m_iWidth = 0;
    int m_iHeight = 0;
    UINT m_uMainButton = 0;
    UINT m_uSubButton = 0;
};
