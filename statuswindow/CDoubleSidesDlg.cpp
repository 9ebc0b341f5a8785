/*
 * Runs the turn-over prompt from placement to result. OnInitDialog puts it over the status window,
 * chooses and fills a text control, checks the wait reason twice, and only then shows the picture
 * and registers with the status window. From then on WindowProc reacts to the buttons, to moves
 * and to an error from the status window. Endings go through End, which withdraws the registration
 * first. The result is 1 after Continue or when there is nothing to ask, and 2 when the prompt is
 * broken off.
 */
#include "CDoubleSidesDlg.h"

#include <richedit.h>
#include <windowsx.h>

#include "CProgressMeter.h"
#include "CTraceLog.h"
#include "RtlMessageBox.h"
#include "StatusWindowDefs.h"
#include "SystemCalls.h"

namespace {

constexpr int kSidesPictureWidth = 418;
constexpr int kSidesPictureHeight = 102;
// Top of the replacement text control, in client pixels of the dialog.
constexpr int kRtlTextTop = 150;

}  // namespace

// The rich edit library is loaded here, before DoModal can create the dialog, because its window
// classes do not exist until then.
CDoubleSidesDlg::CDoubleSidesDlg(HWND hParent) : CProgressIFDlg(IDD, hParent), m_richEdit(LoadRichEditLibrary()) {}

CDoubleSidesDlg::~CDoubleSidesDlg() { m_picture.StopAnimation(); }

int CDoubleSidesDlg::DoModal(DWORD dwWaitReason, CProgressMeter* pMeter, int iNameKind, LPCWSTR lpszName,
                             DWORD dwJobId) {
    // Without a meter or a job there is nothing to wait for, so the answer is the same as
    // Continue. OnStop and OnInitDialog use m_pMeter without checking it again.
    if (!pMeter || dwJobId == 0) return 1;
    return CProgressIFDlg::DoModal(dwWaitReason, pMeter, iNameKind, lpszName, dwJobId);
}

INT_PTR CDoubleSidesDlg::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_MOVE:
        // The hidden status window goes where the prompt's move put it.
        if (m_bFollowStatusWindow && m_hStatusWindow && !IsWindowVisible(m_hStatusWindow)) {
            // These macros keep the sign: -200 on a monitor left of the primary one stays -200
            // instead of turning into 65336.
            SetWindowPos(m_hStatusWindow, nullptr, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_STOP) {
            OnStop();
            return 1;
        }
        if (LOWORD(wParam) == IDC_CONTINUE) {
            // Both buttons go off first, so a second click cannot follow while the dialog is
            // ending.
            DisableItems(IDC_CONTINUE, IDC_STOP);
            End(1);
            return 1;
        }
        return 0;
    case WM_WAITDLGERROR: End(2); return 1;
    default: return CProgressIFDlg::WindowProc(hWnd, uMsg, wParam, lParam);
    }
}

void CDoubleSidesDlg::OnStop() {
    // The prompt stays, its buttons off, until the job's next progress notice ends it.
    DisableItems(IDC_CONTINUE, IDC_STOP);
    m_pMeter->CancelJob(m_dwJobId, kStopReason);
}

// Takes the status window's corner and pulls the prompt in at the right and bottom edges. With a
// 1920 wide screen, a 400 wide prompt and a left edge of 1700, 2100 is too far, so x becomes 1520.
// Without a status window the rectangle stays zero and the prompt goes to the top left corner.
void CDoubleSidesDlg::PlaceAtStatusWindow() {
    RECT rcStatus{}, rcDialog{};
    if (m_hStatusWindow) GetWindowRect(m_hStatusWindow, &rcStatus);
    GetWindowRect(m_hWnd, &rcDialog);
    const int w = rcDialog.right - rcDialog.left;
    const int h = rcDialog.bottom - rcDialog.top;
    const int W = GetSystemMetrics(SM_CXFULLSCREEN);
    const int H = GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION);
    const int x = rcStatus.left + w > W ? W - w : rcStatus.left;
    const int y = rcStatus.top + h > H ? H - h : rcStatus.top;
    SetWindowPos(m_hWnd, HWND_TOPMOST, x, y, w, h, SWP_NOACTIVATE);
    SetWindowPos(m_hWnd, HWND_NOTOPMOST, x, y, w, h, SWP_NOACTIVATE);
}

// Settles m_hText, which the later steps use. Right-to-left text, found by the dialog's style or
// by the characters, gets a new rich edit control in place of the template's. If that cannot be
// created, the template's control stays in use; if the template has none, m_hText is null.
void CDoubleSidesDlg::JudgeRtlRightReading(LPCWSTR lpszText) {
    HWND hItem = GetDlgItem(m_hWnd, IDC_TEXT);
    m_hText = hItem;
    m_bRightToLeft = (GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE) & WS_EX_RTLREADING) || HasRightToLeftChars(lpszText);
    if (!m_bRightToLeft || !hItem) return;
    RECT rcItem{}, rcDialog{};
    GetClientRect(hItem, &rcItem);
    GetClientRect(m_hWnd, &rcDialog);
    const DWORD dwStyle = static_cast<DWORD>(GetWindowLongPtrW(hItem, GWL_STYLE));
    const DWORD dwExStyle = static_cast<DWORD>(GetWindowLongPtrW(hItem, GWL_EXSTYLE)) | WS_EX_RIGHT | WS_EX_RTLREADING;
    // Centers the control: a client width of 440 and an item 380 wide give x = 30.
    const int x = (rcDialog.right - rcItem.right) / 2;
    HWND hRtl = CreateWindowExW(dwExStyle, L"RichEdit", L"DbSideRichEditWnd", dwStyle, x, kRtlTextTop, rcItem.right,
                                rcItem.bottom, m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_RTL_TEXT)),
                                GetModuleHandleW(nullptr), nullptr);
    if (!hRtl) return;
    CHARFORMATW format{};
    format.cbSize = sizeof format;
    format.dwMask = 0xFFFFFFFF;
    // The new control would otherwise start with its own default font, so the format is copied
    // before the old one is hidden.
    SendMessageW(hItem, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    SendMessageW(hRtl, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
    ShowWindow(hItem, SW_HIDE);
    m_hText = hRtl;
}

// Gives the text a border only if it has a vertical scroll bar, so the text must be set first.
// SWP_FRAMECHANGED is needed because Windows caches the frame and would not apply the new styles
// by itself.
void CDoubleSidesDlg::FitTextFrame() {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    const BOOL bScroll = GetScrollInfo(m_hText, SB_VERT, &si);
    LONG_PTR style = GetWindowLongPtrW(m_hText, GWL_STYLE);
    LONG_PTR exStyle = GetWindowLongPtrW(m_hText, GWL_EXSTYLE);
    style = bScroll ? (style | WS_BORDER) : (style & ~WS_BORDER);
    exStyle = bScroll ? (exStyle | WS_EX_CLIENTEDGE) : (exStyle & ~WS_EX_CLIENTEDGE);
    SetWindowLongPtrW(m_hText, GWL_STYLE, style);
    SetWindowLongPtrW(m_hText, GWL_EXSTYLE, exStyle);
    SetWindowPos(m_hText, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
}

BOOL CDoubleSidesDlg::OnInitDialog() {
    CTraceLog log(L"CDoubleSidesDlg::OnInitDialog");
    PlaceAtStatusWindow();
    EnableMenuItem(GetSystemMenu(m_hWnd, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_DISABLED | MF_GRAYED);
    const CWStr strText = LoadText(IDS_TURN_OVER);
    JudgeRtlRightReading(strText);
    if (!m_hText) {
        End(1);
        return FALSE;
    }
    SendMessageW(m_hText, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(GetSysColor(COLOR_BTNFACE)));
    // Other wait reasons need no answer from the user, so the dialog ends before it is shown.
    if (m_dwWaitReason != 4) {
        End(1);
        return FALSE;
    }
    if (m_bRightToLeft) {
        // 1200 is the code page number for UTF-16, so the wide string goes in without conversion.
        SETTEXTEX set{ST_DEFAULT, 1200};
        SendMessageW(m_hText, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&set),
                     reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(strText)));
    } else {
        SetWindowTextW(m_hText, strText);
    }
    FitTextFrame();
    DWORD dwReason = 0;
    // The reason is asked for again because the job may have moved on while the dialog was being
    // set up. A failed query ends with 2, a reason that is no longer 4 ends with 1.
    if (!TakeNotices() || !m_pMeter->GetWaitReason(&dwReason)) {
        End(2);
        return FALSE;
    }
    if (dwReason != 4) {
        End(1);
        return FALSE;
    }
    // Switched on after PlaceAtStatusWindow, so the prompt's own placement does not move the
    // status window.
    m_bFollowStatusWindow = TRUE;
    m_picture.Attach(GetDlgItem(m_hWnd, IDC_PICTURE), FALSE);
    m_picture.m_iWidth = kSidesPictureWidth;
    m_picture.m_iHeight = kSidesPictureHeight;
    const int iBitmap = IDB_TURN_OVER;
    m_picture.SetAnimation(1, &iBitmap);
    ShowInFront();
    if (m_hStatusWindow) SendMessageW(m_hStatusWindow, WM_SETWAITDLG, 0, reinterpret_cast<LPARAM>(m_hWnd));
    return TRUE;
}

// Later calls are ignored once the dialog has ended. Early exits from OnInitDialog also pass here
// and send the null handle although nothing was registered.
void CDoubleSidesDlg::End(int iResult) {
    if (m_bEnded) return;
    m_bFollowStatusWindow = FALSE;
    if (m_hStatusWindow) SendMessageW(m_hStatusWindow, WM_SETWAITDLG, 0, 0);
    CProgressIFDlg::End(iResult);
}

void CDoubleSidesDlg::OnProgressIFWait() {
    // Ended first, so the status window has dropped this prompt before the wait is handed on.
    End(2);
    HandOnWait();
}
