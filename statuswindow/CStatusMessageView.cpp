/*
 * Shows what the printer reports: pictures, messages, trouble controls and the job's document
 * name. Initialize sets up the pictures and the main font and records two places for the sub
 * message, between which ShowButton chooses. SetViewStatus turns each status into control updates
 * and remembers the last sub message, picture and blink icon, so that the blinking is not
 * restarted without need. The trouble flag it stores also decides what later Enable and Show calls
 * do with the trouble controls.
 */
#include "CStatusMessageView.h"

#include <array>

#include "CPrinterStatus.h"
#include "CProgressInfo.h"
#include "StatusWindowDefs.h"
#include "WindowText.h"
#include "OrdinalText.h"

namespace {

constexpr std::array<int, 7> kMovedItems = {IDC_SUB_MESSAGE,    IDC_STATUS_BANNER, IDC_MAIN_MESSAGE,
                                            IDC_STATUS_PICTURE, IDC_TROUBLE_ICON,  IDC_TROUBLE_SHOOT_BTN,
                                            IDC_JOB_DOCUMENT};
constexpr int kPictureWidth = 111, kPictureHeight = 88;
constexpr int kBannerWidth = 120, kBannerHeight = 42;
// Stands in for a row without a picture id, so that going to or from such a row counts as a
// picture change.
constexpr UINT kNoPicture = 750;

void OffsetRectY(RECT& rc, int dx, int dy) { OffsetRect(&rc, dx, dy); }

}  // namespace

BOOL CStatusMessageView::Initialize(HWND hDlg, HMODULE hModule, const ViewNames& names) {
    CBaseView::Initialize(hDlg, hModule, names);
    const HMODULE hImages = ImageModule();
    const int iBanner = IDB_BANNER;
    m_BannerPicture.m_hModule = hImages;
    m_BannerPicture.m_iWidth = kBannerWidth;
    m_BannerPicture.m_iHeight = kBannerHeight;
    m_BannerPicture.Attach(Item(IDC_STATUS_BANNER), FALSE);
    if (m_BannerPicture.m_hWnd) m_BannerPicture.SetAnimation(1, &iBanner);
    m_StatusPicture.m_hModule = hImages;
    m_StatusPicture.m_iWidth = kPictureWidth;
    m_StatusPicture.m_iHeight = kPictureHeight;
    m_StatusPicture.Attach(Item(IDC_STATUS_PICTURE), FALSE);
    if (HWND hIcon = Item(IDC_TROUBLE_ICON)) {
        SendMessageW(hIcon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(hImages, MAKEINTRESOURCEW(IDI_TROUBLE))),
                     0);
    }
    m_rcSubMessage = ItemRect(IDC_SUB_MESSAGE);
    // The second rectangle keeps the left, right and bottom edges but starts at the top of the
    // status picture. Without a picture item the two are the same.
    m_rcSubMessageHigh = m_rcSubMessage;
    if (Item(IDC_STATUS_PICTURE)) m_rcSubMessageHigh.top = ItemRect(IDC_STATUS_PICTURE).top;
    if (HWND hMain = Item(IDC_MAIN_MESSAGE)) {
        CWindowDC dc(hDlg);
        // A 12 point height in pixels: at 96 dpi MulDiv gives 16, at 144 dpi 24. The minus sign
        // asks CreateFont for the character height rather than the cell height.
        const int iHeight = -MulDiv(12, GetDeviceCaps(dc, LOGPIXELSY), 72);
        LOGFONTW lf{};
        HFONT hOwn = reinterpret_cast<HFONT>(SendMessageW(hMain, WM_GETFONT, 0, 0));
        // The control's own font is copied with only the height changed, which keeps its face and
        // weight. The plain font is used when the control has none or it cannot be read.
        if (hOwn && GetObjectW(hOwn, sizeof lf, &lf)) {
            lf.lfHeight = iHeight;
            m_MainFont.Reset(CreateFontIndirectW(&lf));
        } else {
            m_MainFont.Reset(CreateFontW(iHeight, 0, 0, 0, 0, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                         CLIP_DEFAULT_PRECIS, PROOF_QUALITY, DEFAULT_PITCH | FF_ROMAN, L""));
        }
        // The control does not take ownership of the font, so m_MainFont must keep it as long as
        // the control uses it.
        SendMessageW(hMain, WM_SETFONT, reinterpret_cast<WPARAM>(m_MainFont.Get()), FALSE);
    }
    SetBand(0, MarkerTop(IDC_MARK_SUPPORT));
    return TRUE;
}

void CStatusMessageView::Destroy() {
    if (m_StatusPicture.m_uTimer && m_StatusPicture.m_hWnd) KillTimer(m_StatusPicture.m_hWnd, m_StatusPicture.m_uTimer);
    m_StatusPicture.m_uTimer = 0;
    m_StatusPicture.StopAnimation();
}

std::span<const int> CStatusMessageView::MovedItems() const { return kMovedItems; }

void CStatusMessageView::MoveTo(int x, int y) {
    // The saved rectangles are in dialog coordinates and have to follow the pane. They are shifted
    // before the base call, while m_x and m_y still hold the old position: a move from y 0 to 40
    // takes a top of 10 to 50.
    OffsetRectY(m_rcSubMessage, x - m_x, y - m_y);
    OffsetRectY(m_rcSubMessageHigh, x - m_x, y - m_y);
    CBaseView::MoveTo(x, y);
}

// Enable and Show share these conditions by passing the item function to apply. The trouble
// controls also need m_bTrouble, and the document name needs layout 1.
void CStatusMessageView::ApplyFlag(BOOL bFlag, void (CStatusMessageView::*pfnApply)(int, BOOL) const) {
    for (int iId : {IDC_STATUS_BANNER, IDC_SUB_MESSAGE, IDC_STATUS_PICTURE, IDC_MAIN_MESSAGE})
        (this->*pfnApply)(iId, bFlag);
    for (int iId : {IDC_TROUBLE_ICON, IDC_TROUBLE_SHOOT_BTN}) (this->*pfnApply)(iId, bFlag && m_bTrouble);
    (this->*pfnApply)(IDC_JOB_DOCUMENT, bFlag && m_iButtonLayout == 1);
}

BOOL CStatusMessageView::Enable(BOOL bEnable) {
    const BOOL bOld = CBaseView::Enable(bEnable);
    ApplyFlag(bEnable, &CStatusMessageView::EnableItemWindow);
    return bOld;
}

BOOL CStatusMessageView::Show(BOOL bShow) {
    const BOOL bOld = CBaseView::Show(bShow);
    ApplyFlag(bShow, &CStatusMessageView::ShowItem);
    return bOld;
}

int CStatusMessageView::EnableItem(int iId, UINT uFlags) {
    switch (iId) {
    case IDC_STATUS_PICTURE:
    case IDC_SUB_MESSAGE:
    case IDC_TROUBLE_SHOOT_BTN:
    case IDC_TROUBLE_ICON:
    case IDC_JOB_DOCUMENT:
    case IDC_STATUS_BANNER:
    case IDC_MAIN_MESSAGE:
    case IDC_MAIN_BTN:
    case IDC_SUB_BTN: ApplyItemFlags(iId, uFlags); return 1;
    default: return 0;
    }
}

int CStatusMessageView::ShowButton(int iLayout) {
    if (iLayout > 5) return 0;
    // Asking for the current layout again changes nothing, so the document name is not cleared.
    if (iLayout == m_iButtonLayout) return 1;
    m_iButtonLayout = iLayout;
    // The name stays empty until the next SetViewStatus fills it in.
    SetItemText(IDC_JOB_DOCUMENT, L"");
    EnableItemWindow(IDC_JOB_DOCUMENT, m_bEnabled);
    ShowItem(IDC_JOB_DOCUMENT, m_bVisible);
    const RECT* pRect = &m_rcSubMessage;
    if (iLayout == 2) {
        pRect = &m_rcSubMessageHigh;
        ShowItem(IDC_JOB_DOCUMENT, FALSE);
        EnableItemWindow(IDC_JOB_DOCUMENT, FALSE);
    }
    if (HWND hSub = Item(IDC_SUB_MESSAGE)) {
        MoveWindow(hSub, pRect->left, pRect->top, pRect->right - pRect->left, pRect->bottom - pRect->top, TRUE);
    }
    return 1;
}

void CStatusMessageView::SetBlinkIcon(int iIconId) {
    CPictureCtrl& pic = m_StatusPicture;
    pic.m_bBlinkState = 1;
    pic.m_iBlinkIconId = iIconId;
    // The old timer is stopped before the icon is replaced. An id of 0 starts no new timer and
    // drops the icon, which ends the blinking.
    if (pic.m_uTimer && pic.m_hWnd) KillTimer(pic.m_hWnd, pic.m_uTimer);
    pic.m_uTimer = 0;
    if (iIconId && pic.m_hWnd) pic.m_uTimer = SetTimer(pic.m_hWnd, CPictureCtrl::TIMER_ID, pic.m_iPeriod, nullptr);
    // LoadImageW without LR_SHARED gives an icon that its caller must destroy, so it is handed to
    // m_hBlinkIcon to hold.
    pic.m_hBlinkIcon.Reset(iIconId ? static_cast<HICON>(LoadImageW(pic.m_hModule, MAKEINTRESOURCEW(iIconId), IMAGE_ICON,
                                                                   kPictureWidth, kPictureHeight, LR_DEFAULTCOLOR))
                                   : nullptr);
    if (pic.m_hWnd) InvalidateRect(pic.m_hWnd, nullptr, TRUE);
}

void CStatusMessageView::SetViewStatus(const CPrinterStatus* pStatus, const CProgressInfo& progress) {
    if (!pStatus) return;
    CWStr strSub;
    pStatus->GetSubMessage(strSub);
    if (!IsSameText(strSub, m_strLastSubMessage)) {
        SetItemText(IDC_SUB_MESSAGE, strSub);
        m_strLastSubMessage = strSub;
    }
    const StatusClassEntry& row = pStatus->GetStatusClass();
    CPictureCtrl& pic = m_StatusPicture;
    pic.m_iWidth = kPictureWidth;
    pic.m_iHeight = kPictureHeight;
    const int iDisplay = static_cast<int>(row.uDisplayCode);
    if (pic.m_hWnd && iDisplay != pic.m_iBitmapId) pic.SetAnimation(1, &iDisplay);
    const int iPicture = row.uPictureId ? static_cast<int>(row.uPictureId) : static_cast<int>(kNoPicture);
    const int iBlink = static_cast<int>(row.uBlinkIconId);
    BOOL bRestart = FALSE;
    // The blinking restarts when the blink icon changes, or when the picture changes and the row
    // has bPictureFlag 1.
    if (iBlink != m_iLastBlinkIcon) {
        m_iLastBlinkIcon = iBlink;
        bRestart = TRUE;
    } else if (iPicture != m_iLastPicture && row.bPictureFlag == 1) {
        bRestart = TRUE;
    }
    // A different icon is loaded through SetBlinkIcon, which also restarts the timer. Otherwise a
    // restart keeps the loaded icon and renews only the timer: with blink icon 5 in both rows,
    // flag 1 and the picture going from 10 to 11, nothing is loaded again.
    if (iBlink != pic.m_iBlinkIconId) {
        SetBlinkIcon(iBlink);
    } else if (bRestart) {
        if (pic.m_uTimer && pic.m_hWnd) KillTimer(pic.m_hWnd, pic.m_uTimer);
        pic.m_uTimer = 0;
        if (iBlink && pic.m_hWnd) {
            pic.m_bBlinkState = 1;
            pic.m_uTimer = SetTimer(pic.m_hWnd, CPictureCtrl::TIMER_ID, pic.m_iPeriod, nullptr);
        }
    }
    CWStr strMain;
    pStatus->GetMainMessage(strMain);
    SetItemText(IDC_MAIN_MESSAGE, strMain);
    // Stored only after the comparison above, which needs the previous picture.
    m_iLastPicture = iPicture;
    TsInfo trouble{};
    m_bTrouble = pStatus->GetTroubleInfo(&trouble) != 0;
    for (int iId : {IDC_TROUBLE_SHOOT_BTN, IDC_TROUBLE_ICON}) {
        // The trouble controls need both trouble information and a visible pane, so a status that
        // arrives while the pane is hidden does not bring them up. Show applies m_bTrouble later.
        EnableItemWindow(iId, m_bTrouble && m_bVisible);
        ShowItem(iId, m_bTrouble && m_bVisible);
    }
    ProgressData data{};
    // A job id of 0 counts as no job and clears the document name, even when progress data was
    // read.
    const BOOL bJob = progress.GetProgressData(&data) && data.dwJobId != 0;
    if (HWND hDoc = Item(IDC_JOB_DOCUMENT)) SetTextWithEllipsis(hDoc, bJob ? data.szDocument : L"");
}
