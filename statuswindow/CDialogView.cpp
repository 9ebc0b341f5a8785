/*
 * Drives the status window from two entry points. SetViewStatus takes a new status and progress
 * record, feeds the panes, and updates the button pair or the minimized caption as the current
 * layout requires. ChangeDialogType takes a row of the layout table, applies it pane by pane, then
 * resizes and shows the window. Both share m_iDialogType and the remembered button ids, which also
 * decide whether the window can be closed. Initialize must run first, because it supplies the
 * window handle that the other methods act on.
 */
#include "CDialogView.h"

#include "CPrinterStatus.h"
#include "CProgressInfo.h"
#include "CRegistryKey.h"
#include "CTraceLog.h"
#include "ControlClasses.h"
#include "LayoutTable.h"
#include "CModelSettings.h"
#include "ModuleState.h"
#include "StatusTables.h"
#include "StatusWindowDefs.h"

// The order of m_Panes is the stacking order from top to bottom that ChangeDialogSize uses. The
// array holds addresses of members, so it is valid exactly as long as this object, which cannot be
// copied.
CDialogView::CDialogView(int iInkCount, UINT uTipTickMs)
    : m_InkTank(iInkCount), m_Tips(uTipTickMs), m_Panes{&m_StatusMessage, &m_Progress, &m_Support,
                                                        &m_InkTank,       &m_Buttons,  &m_Tips} {}

CDialogView::~CDialogView() = default;

void CDialogView::RegisterControls(HMODULE hModule) { RegisterControlClasses(hModule); }

void CDialogView::UnregisterControls(HMODULE hModule) { UnregisterControlClasses(hModule); }

// Stops at the first pane that fails, so the tips setting, the size and the button ids are then
// left as they were.
BOOL CDialogView::Initialize(HWND hDlg, HMODULE hModule, const ViewNames& names) {
    CTraceLog log(L"CDialogView::Initialize");
    m_hDlg = hDlg;
    m_hModule = hModule;
    m_pInkInfo = std::make_unique<CInkInfoDlg>(hDlg);
    for (CBaseView* pPane : m_Panes) {
        if (!pPane->Initialize(hDlg, hModule, names)) return FALSE;
    }
    CRegistryKey key(HKEY_CURRENT_USER, pBaseInfo->CurrentUserKey, FALSE, KEY_ALL_ACCESS);
    // Any nonzero DisplayTips turns the tips on. If the key does not open, the tips pane keeps its
    // own setting.
    if (key.IsOpen()) m_Tips.SetTipsOn(key.QueryDWORD(L"DisplayTips", 1) != 0);
    RECT rc{};
    GetWindowRect(hDlg, &rc);
    m_iWidth = rc.right - rc.left;
    // A starting value of frame and caption without content; ChangeDialogSize replaces it with the
    // height of the stacked panes.
    m_iHeight = GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION);
    // This id stands for a main button without a command, the state in which closing is allowed.
    // SetViewStatus compares against it to find the first real change.
    m_uMainButton = IDS_NO_COMMAND;
    m_uSubButton = 0;
    return TRUE;
}

// GetSystemMenu with FALSE gives this window's own copy of the menu, so the change stays local.
// Graying SC_CLOSE also turns off the caption's close button.
void CDialogView::SetCloseEnabled(BOOL bEnabled) {
    if (HMENU hMenu = GetSystemMenu(m_hDlg, FALSE)) {
        EnableMenuItem(hMenu, SC_CLOSE, MF_BYCOMMAND | (bEnabled ? MF_ENABLED : MF_GRAYED));
    }
}

// The panes receive the record even when pStatus is null; the button logic below needs a status
// and runs just in the popup and detail layouts.
int CDialogView::SetViewStatus(const CPrinterStatus* pStatus, const CProgressInfo& progress) {
    CTraceLog log(L"CDialogView::SetViewStatus");
    for (CBaseView* pPane : m_Panes) pPane->SetViewStatus(pStatus, progress);
    const BOOL bMinimized = IsIconic(m_hDlg);
    if ((m_iDialogType == KLV_DLGTYPE_POPUP || m_iDialogType == KLV_DLGTYPE_DETAIL) && pStatus) {
        UINT uMain = pStatus->GetMainButtonId();
        const UINT uSub = pStatus->GetSubButtonId();
        // In the detail layout these commands are dropped before the comparison. With IDS_STOP
        // reported and IDS_NO_COMMAND remembered, nothing counts as changed, and the window stays
        // closable.
        if (m_iDialogType == KLV_DLGTYPE_DETAIL && (uMain == IDS_STOP || uMain == IDS_INK_STOPRESET ||
                                                    (uMain == IDS_INK_CANCEL && pStatus->IsCommandCapable()))) {
            uMain = IDS_NO_COMMAND;
        }
        // Texts and the close item are touched only when the pair differs from the remembered one,
        // so repeated statuses do not reset the buttons.
        if (uMain != m_uMainButton || uSub != m_uSubButton) {
            log.Print(L"Button Condition Change\n");
            m_Buttons.SetButtonTexts(uMain, uSub);
            m_uMainButton = uMain;
            m_uSubButton = uSub;
            SetCloseEnabled(uMain == IDS_NO_COMMAND);
        }
    }
    // While minimized, the caption is what the user sees of the progress, so the percentage goes
    // in front of it. If no progress data is available, the old caption stays.
    if (m_iDialogType == KLV_DLGTYPE_PROGRESS && bMinimized) {
        ProgressData data{};
        if (progress.GetProgressData(&data)) {
            CWStr strCaption;
            if (data.dwProgress[1] != 0) {
                // The 64-bit factor keeps the product from overflowing: 50,000,000 times 100 no
                // longer fits in 32 bits. The division rounds down, so 3 of 8 gives "(37%) ". A
                // total of zero is excluded above and leaves the caption without a prefix.
                strCaption.Format(L"(%d%%) ", static_cast<int>(100ULL * data.dwProgress[0] / data.dwProgress[1]));
            }
            SetWindowTextW(m_hDlg, strCaption + MakeCaption());
        }
    }
    log.Print(L"CDialogView::SetViewStatus exit\n");
    return 1;
}

// Closing and minimizing exclude each other: a minimizable layout grays Close, and the others gray
// Minimize and allow Close just while the main button has no command. m_uMainButton must therefore
// be up to date before this is called.
void CDialogView::ApplyFrame(BOOL bMinimizable) {
    if (HMENU hMenu = GetSystemMenu(m_hDlg, FALSE)) {
        if (bMinimizable) {
            EnableMenuItem(hMenu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
            EnableMenuItem(hMenu, SC_MINIMIZE, MF_BYCOMMAND | MF_ENABLED);
        } else {
            EnableMenuItem(hMenu, SC_CLOSE, MF_BYCOMMAND | (m_uMainButton == IDS_NO_COMMAND ? MF_ENABLED : MF_GRAYED));
            EnableMenuItem(hMenu, SC_MINIMIZE, MF_BYCOMMAND | MF_GRAYED);
        }
    }
    LONG_PTR style = GetWindowLongPtrW(m_hDlg, GWL_STYLE);
    style = bMinimizable ? (style | WS_MINIMIZEBOX) : (style & ~static_cast<LONG_PTR>(WS_MINIMIZEBOX));
    SetWindowLongPtrW(m_hDlg, GWL_STYLE, style);
}

// Asking for the current layout changes nothing, not even the visibility of the window. The new
// type is stored first because MakeCaption reads it.
int CDialogView::ChangeDialogType(int iType) {
    CTraceLog log(L"CDialogView::ChangeDialogType");
    const int iOld = m_iDialogType;
    if (iType == iOld) return iOld;
    m_iDialogType = iType;
    log.Print(L"type %d -> %d\n", iOld, iType);
    SetWindowTextW(m_hDlg, MakeCaption());
    const LayoutRow& row = LayoutOf(iType);
    m_StatusMessage.ShowButton(row.iButtonLayout);
    m_StatusMessage.Show(row.statusMessage.bShow);
    m_StatusMessage.Enable(row.statusMessage.bEnable);
    // Must come before SetButtonTexts and ApplyFrame, which both read m_uMainButton; otherwise the
    // detail layout would get a stop button and a grayed Close.
    if (row.iType == KLV_DLGTYPE_DETAIL && m_uMainButton == IDS_STOP) m_uMainButton = IDS_NO_COMMAND;
    m_Progress.Show(row.progress.bShow);
    m_Progress.Enable(row.progress.bEnable);
    m_Support.Show(row.support.bShow);
    m_Support.Enable(row.support.bEnable);
    // Set before Show, which picks the controls of the pane by this state.
    m_InkTank.m_iLayoutState = row.iInkTankState;
    m_InkTank.Show(row.inkTank.bShow);
    m_InkTank.Enable(row.inkTank.bEnable);
    m_Buttons.m_iLayoutState = row.iButtonsState;
    if (row.bButtonTexts) m_Buttons.SetButtonTexts(m_uMainButton, m_uSubButton);
    m_Buttons.Show(row.buttons.bShow);
    m_Buttons.Enable(row.buttons.bEnable);
    m_Tips.Show(row.tips.bShow);
    m_Tips.Enable(row.tips.bEnable);
    ApplyFrame(row.bMinimizable);
    // Restored before resizing, since ChangeDialogSize measures the real window and a minimized
    // one would give the wrong frame and width.
    if (IsIconic(m_hDlg)) ShowWindow(m_hDlg, SW_RESTORE);
    if (iType != KLV_DLGTYPE_DETAIL && IsInkInfoOpen()) CloseInkInfo();
    // Runs after the Show calls because it skips panes that are not visible.
    ChangeDialogSize();
    ShowDialog(iType);
    // The progress layout appears without activation, so it must not take the focus either.
    if (iType != KLV_DLGTYPE_PROGRESS) m_Buttons.SetDefaultFocus();
    return iOld;
}

// Stacks the visible panes without gaps. Panes 60, 40 and 100 high land at 0, 60 and 100, and y
// ends at 200; with an outer height of 300 and a client height of 262 the frame is 38, so the
// window becomes 238 high. Its width is kept.
void CDialogView::ChangeDialogSize() {
    int y = 0;
    for (CBaseView* pPane : m_Panes) {
        if (!pPane->IsVisible()) continue;
        pPane->MoveTo(0, y);
        int cy = 0;
        pPane->GetSize(nullptr, &cy);
        y += cy;
    }
    RECT rcWindow{}, rcClient{};
    GetWindowRect(m_hDlg, &rcWindow);
    GetClientRect(m_hDlg, &rcClient);
    const int iFrame = (rcWindow.bottom - rcWindow.top) - rcClient.bottom;
    m_iWidth = rcWindow.right - rcWindow.left;
    m_iHeight = y + iFrame;
    SetWindowPos(m_hDlg, nullptr, 0, 0, m_iWidth, m_iHeight, SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    InvalidateRect(m_hDlg, nullptr, TRUE);
}

// Zero means the current layout. Returns 0 without touching the window while m_bVisible is off.
int CDialogView::ShowDialog(int iType) {
    if (!m_bVisible) return 0;
    if (iType == 0) iType = m_iDialogType;
    constexpr UINT kTopFlags = SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE;
    switch (iType) {
    case KLV_DLGTYPE_PROGRESS:
        ShowWindow(m_hDlg, SW_SHOWNOACTIVATE);
        // Going topmost and straight back lifts the window above the others without activating it
        // and without leaving it permanently on top.
        SetWindowPos(m_hDlg, HWND_TOPMOST, 0, 0, 0, 0, kTopFlags);
        SetWindowPos(m_hDlg, HWND_NOTOPMOST, 0, 0, 0, 0, kTopFlags);
        break;
    case KLV_DLGTYPE_HIDEPROGRESS: ShowWindow(m_hDlg, SW_HIDE); break;
    default:
        SetWindowPos(m_hDlg, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
        SetForegroundWindow(m_hDlg);
        break;
    }
    return 1;
}

// In the progress layout a printer "X" on port "USB001" gives "X - USB001", or the port alone if
// there is no printer name. The other layouts put the loaded caption and " : " before the printer
// name, with the port as its substitute.
CWStr CDialogView::MakeCaption() const {
    if (m_iDialogType == KLV_DLGTYPE_PROGRESS) {
        CWStr strCaption;
        if (!pBaseInfo->PrinterName.IsEmpty()) strCaption = pBaseInfo->PrinterName + L" - ";
        return strCaption + pBaseInfo->PortName;
    }
    CWStr strCaption;
    strCaption.LoadString(IDS_KLV_CAPTION);
    return strCaption + L" : " + (pBaseInfo->PrinterName.IsEmpty() ? pBaseInfo->PortName : pBaseInfo->PrinterName);
}

void CDialogView::DisableStopButton() {
    HWND hStop = GetDlgItem(m_hDlg, IDC_PRNSTOP_BTN);
    // IsWindowVisible also looks at the parents, so a button inside a hidden status window counts
    // as not visible and passes 0.
    m_Progress.EnableItem(IDC_PRNSTOP_BTN, hStop && IsWindowVisible(hStop) ? 2 : 0);
}

void CDialogView::DisablePauseButton() {
    HWND hPause = GetDlgItem(m_hDlg, IDC_PRNPAUSE_BTN);
    m_Progress.EnableItem(IDC_PRNPAUSE_BTN, hPause && IsWindowVisible(hPause) ? 2 : 0);
}

int CDialogView::RunInkInfo(LPCWSTR lpszDataFile, LPCWSTR lpszPrinter) {
    if (!m_pInkInfo || m_pInkInfo->IsRunning()) return 0;
    return m_pInkInfo->DoModal(lpszDataFile, lpszPrinter, nullptr);
}

BOOL CDialogView::IsInkInfoOpen() const { return m_pInkInfo && m_pInkInfo->IsRunning(); }

void CDialogView::CloseInkInfo() {
    // The message is handled before this returns, but a RunInkInfo call further up the stack still
    // has to unwind afterwards.
    if (HWND hInkInfo = GetInkInfoWindow()) SendMessageW(hInkInfo, WM_CLOSE, 0, 0);
}

void CDialogView::SetInkInfoIcons(const WORD* pCodes) {
    if (IsInkInfoOpen()) m_pInkInfo->SetInkIcon(pCodes);
}

// The running flag alone is not enough: the handle must also name an existing window, or callers
// get null.
HWND CDialogView::GetInkInfoWindow() const {
    if (!IsInkInfoOpen()) return nullptr;
    HWND hInkInfo = m_pInkInfo->GetSafeHwnd();
    return hInkInfo && IsWindow(hInkInfo) ? hInkInfo : nullptr;
}

// The ink tank pane unregisters the control classes in its Destroy, the same call that
// UnregisterControls makes.
void CDialogView::DestroyPanes() {
    for (CBaseView* pPane : m_Panes) pPane->Destroy();
}

// Nothing stops at a match, so a pane has to recognize its own items by uId.
void CDialogView::DrawItem(UINT uId, const DRAWITEMSTRUCT* pItem) {
    for (CBaseView* pPane : m_Panes) pPane->DrawItem(uId, pItem);
}
