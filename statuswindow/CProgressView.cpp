/*
 * Shows the progress of the current job and keeps its controls in step with the pane's state.
 * Initialize attaches the pictures, bar and link to the dialog's items and sets the pane's band.
 * After that each SetViewStatus takes one ProgressData snapshot and hands it to the helpers for
 * paper, time, bar and pause state. The paper and pause helpers compare with what is already shown
 * and leave unchanged controls alone. Enable and Show work through one shared item list, which
 * also names the items to move.
 */
#include "CProgressView.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "BuyInkLink.h"
#include "CProgressInfo.h"
#include "StatusWindowDefs.h"
#include "WindowText.h"
#include "OrdinalText.h"

namespace {

// One list serves MovedItems, Enable and Show, so a control added here is moved, enabled and shown
// with the pane.
constexpr std::array<int, 10> kProgressItems = {IDC_PRN_BANNER,    IDC_PRN_DOCUMENT, IDC_PRN_SHEETS, IDC_PRN_TIME,
                                                IDC_PRN_ANIMATION, IDC_PRN_PROGRESS, IDC_PRN_PAPER,  IDC_PRNSTOP_BTN,
                                                IDC_PRNPAUSE_BTN,  IDC_PRN_BUYINK};
constexpr DWORD kJobPaused = 0x10;

CWStr FormatText(UINT uId, DWORD dwValue) {
    CWStr str;
    str.Format(uId, dwValue);
    return str;
}

}  // namespace

BOOL CProgressView::Initialize(HWND hDlg, HMODULE hModule, const ViewNames& names) {
    CBaseView::Initialize(hDlg, hModule, names);
    const int iBanner = IDB_BANNER;
    m_Banner.m_hModule = ImageModule();
    m_Banner.m_iWidth = 120;
    m_Banner.m_iHeight = 42;
    m_Banner.Attach(Item(IDC_PRN_BANNER), FALSE);
    if (m_Banner.m_hWnd) m_Banner.SetAnimation(1, &iBanner);
    SetUpBuyInkLink(m_BuyInkLink, Item(IDC_PRN_BUYINK));
    m_ProgressBar.Attach(Item(IDC_PRN_PROGRESS));
    m_ProgressBar.m_crBar = GetSysColor(COLOR_ACTIVECAPTION);
    m_ProgressBar.m_crBack = RGB(255, 255, 255);
    m_ProgressBar.m_iMaximum = 100;
    m_ProgressBar.m_iMinimum = 0;
    m_ProgressBar.m_iValue = 0;
    if (m_ProgressBar.m_hWnd) m_ProgressBar.UpdateBar(TRUE);
    for (int iId : {IDC_PRN_DOCUMENT, IDC_PRN_SHEETS, IDC_PRN_PAPER, IDC_PRN_TIME}) SetItemText(iId, L"");
    m_Animation.m_hModule = ImageModule();
    m_Animation.m_iWidth = 111;
    m_Animation.m_iHeight = 88;
    m_Animation.Attach(Item(IDC_PRN_ANIMATION), FALSE);
    static const int kFrames[] = {IDB_PRINT_FRAME1, IDB_PRINT_FRAME2, IDB_PRINT_FRAME3};
    if (m_Animation.m_hWnd) m_Animation.SetAnimation(3, kFrames);
    RECT rcClient{};
    GetClientRect(hDlg, &rcClient);
    // The band runs from the progress marker down to the bottom of the client area, so this is the
    // lowest part of the dialog.
    SetBand(MarkerTop(IDC_MARK_PROGRESS), rcClient.bottom);
    return TRUE;
}

void CProgressView::Destroy() { m_Animation.StopAnimation(); }

std::span<const int> CProgressView::MovedItems() const { return kProgressItems; }

BOOL CProgressView::Enable(BOOL bEnable) {
    const BOOL bOld = CBaseView::Enable(bEnable);
    for (int iId : kProgressItems) EnableItemWindow(iId, bEnable);
    return bOld;
}

BOOL CProgressView::Show(BOOL bShow) {
    const BOOL bOld = CBaseView::Show(bShow);
    // The link needs both the pane to be shown and m_bLinkOn; a change of m_bLinkOn takes effect
    // here only at the next Show.
    for (int iId : kProgressItems) ShowItem(iId, bShow && (iId != IDC_PRN_BUYINK || m_bLinkOn));
    // The print animation wakes the window twice a second: it runs only while the pane is shown.
    if (bShow)
        m_Animation.ResumeTimer();
    else
        m_Animation.PauseTimer();
    return bOld;
}

// The banner and the buy-ink link are not accepted here and give 0.
int CProgressView::EnableItem(int iId, UINT uFlags) {
    switch (iId) {
    case IDC_PRN_DOCUMENT:
    case IDC_PRN_SHEETS:
    case IDC_PRN_TIME:
    case IDC_PRN_ANIMATION:
    case IDC_PRN_PROGRESS:
    case IDC_PRN_PAPER:
    case IDC_PRNSTOP_BTN:
    case IDC_PRNPAUSE_BTN: ApplyItemFlags(iId, uFlags); return 1;
    default: return 0;
    }
}

void CProgressView::DrawItem(UINT uId, const DRAWITEMSTRUCT* pItem) {
    if (uId == IDC_PRN_BUYINK) m_BuyInkLink.DrawItem(pItem);
}

void CProgressView::SetViewStatus(const CPrinterStatus*, const CProgressInfo& progress) {
    ProgressData data{};
    // Without progress data the controls keep what they last showed.
    if (!progress.GetProgressData(&data)) return;
    // Forces an end to the text, so a name that fills the whole buffer cannot be read past its
    // last element.
    data.szDocument[kProgressTextChars - 1] = L'\0';
    if (HWND hDoc = Item(IDC_PRN_DOCUMENT)) SetTextWithEllipsis(hDoc, data.szDocument);
    CWStr strSheets;
    strSheets.Format(IDS_SHEETS, data.dwSheets[0], data.dwSheets[1]);
    SetItemText(IDC_PRN_SHEETS, strSheets);
    ShowPaperTexts(data);
    ShowTime(data);
    ShowProgress(data);
    ShowPause(data);
}

void CProgressView::ShowPaperTexts(const ProgressData& data) {
    // The three ids decide whether the texts are rebuilt; a new text under the same ids is not
    // picked up. The members start as 0xFFFF, so the first data is shown unless all three of its
    // ids are 0xFFFF too.
    if (std::equal(std::begin(m_wPaperIds), std::end(m_wPaperIds), std::begin(data.wPaperIds))) return;
    std::copy(std::begin(data.wPaperIds), std::end(data.wPaperIds), std::begin(m_wPaperIds));
    WCHAR szMedia[kProgressTextChars] = {}, szSize[kProgressTextChars] = {};
    // lstrcpynW copies at most kProgressTextChars - 1 characters and adds the terminator, so the
    // source fields may be full.
    lstrcpynW(szMedia, data.szMediaType, kProgressTextChars);
    lstrcpynW(szSize, data.szPaperSize, kProgressTextChars);
    const CWStr strText =
        LoadText(IDS_MEDIA_TYPE) + L" : " + szMedia + L"\r\n" + LoadText(IDS_PAPER_SIZE) + L" : " + szSize + L"\r\n";
    HWND hPaper = Item(IDC_PRN_PAPER);
    if (!hPaper) return;
    CWStr strOld;
    GetWindowTextString(hPaper, strOld);
    if (!IsSameText(strOld, strText)) {
        SetWindowTextW(hPaper, strText);
        HideCaret(hPaper);
    }
}

void CProgressView::ShowTime(const ProgressData& data) {
    if (!data.bTimeValid) {
        SetItemText(IDC_PRN_TIME, L"");
        return;
    }
    // Whole minutes, rounded down: 59 gives the seconds text with 59, 60 and 119 both give the
    // minutes text with 1.
    const DWORD dwMinutes = data.dwTime / 60;
    SetItemText(IDC_PRN_TIME,
                dwMinutes ? FormatText(IDS_MINUTES_LEFT, dwMinutes) : FormatText(IDS_SECONDS_LEFT, data.dwTime));
}

void CProgressView::ShowProgress(const ProgressData& data) {
    // The counts are read as signed. A total below 1 resets the bar to 0 of 100; a done count of
    // 0xFFFFFFFF becomes -1 and leaves the bar as it was. With done 3 and total 8 the bar stands
    // at 3 of 8.
    const LONG lDone = static_cast<LONG>(data.dwProgress[0]);
    const LONG lTotal = static_cast<LONG>(data.dwProgress[1]);
    if (lTotal < 1) {
        m_ProgressBar.m_iMaximum = 100;
        m_ProgressBar.m_iMinimum = 0;
        m_ProgressBar.m_iValue = 0;
    } else if (lDone >= 0) {
        m_ProgressBar.m_iMaximum = lTotal;
        m_ProgressBar.m_iMinimum = 0;
        m_ProgressBar.m_iValue = lDone;
    } else {
        return;
    }
    if (m_ProgressBar.m_hWnd) m_ProgressBar.UpdateBar(TRUE);
}

void CProgressView::ShowPause(const ProgressData& data) {
    HWND hPause = Item(IDC_PRNPAUSE_BTN);
    if (!hPause) return;
    const BOOL bPaused = (data.dwJobStatus & kJobPaused) != 0;
    const CWStr strCaption = LoadText(bPaused ? IDS_RESUME : IDS_PAUSE);
    CWStr strOld;
    GetWindowTextString(hPause, strOld);
    // The button's caption serves as the record of the last state shown. While it matches the
    // job's state, the overlay icon, the enabling and the focus below are left alone.
    if (IsSameText(strOld, strCaption)) return;
    SetWindowTextW(hPause, strCaption);
    if (m_Animation.m_hWnd) {
        const OverlayIcon icon{IDI_PAUSED, 32, 0, 32, 32, 1};
        m_Animation.SetOverlayIcon(bPaused ? &icon : nullptr);
    }
    HWND hStop = Item(IDC_PRNSTOP_BTN);
    // Reached only when the caption has just changed. A pause button that is disabled while Stop
    // and the pane are enabled is enabled again and takes the focus.
    if (!IsWindowEnabled(hPause) && hStop && IsWindowEnabled(hStop) && m_bEnabled) {
        EnableWindow(hPause, TRUE);
        SetFocus(hPause);
    }
}

void CProgressView::SetLinkText(LPCWSTR lpszText) {
    m_BuyInkLink.m_strText = lpszText;
    // The text is kept even before the button is attached; once there is a window, the repaint
    // makes it draw the new caption through DrawItem.
    if (m_BuyInkLink.m_hWnd) InvalidateRect(m_BuyInkLink.m_hWnd, nullptr, TRUE);
}
