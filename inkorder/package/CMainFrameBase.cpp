/*
 * Runs the common life of the popup: set up the picture and texts, paint the picture, print it
 * after a confirmation, and record the check box on closing. The derived versions step in through
 * SelectInkInfo, SetTexts, EnableButtons and OnVersionCommand. m_wBitmapId ties the steps
 * together: SelectInkInfo sets it, and drawing and printing each load the bitmap anew from it,
 * with 0 meaning no picture.
 */
#include "CMainFrameBase.h"

#include <algorithm>

#include "CConfirm.h"
#include "CRegistryKey.h"
#include "CTraceLog.h"
#include "GdiObjects.h"
#include "ModuleState.h"
#include "PackagePicturePrinting.h"
#include "PackedDib.h"

namespace inkorder {

namespace {

constexpr UINT IDS_CAPTION = 31131;
constexpr UINT IDS_PRINT = 31132;
constexpr UINT IDS_CLOSE = 31133;
constexpr UINT IDS_DONT_SHOW = 31134;

// One record serves both the colour read at the start and the IsPopup value written on closing.
// For ink "03" the path ends in \IC_JP\PopupInk03.
CWStr PopupInkKey(LPCWSTR lpszInkNumber) { return Module().PackagePopupKeyPath + L"\\IC_JP\\PopupInk" + lpszInkNumber; }

}  // namespace

CMainFrameBase::CMainFrameBase(WORD wTemplateId, const PackagePopupArgs& args) : m_args(args) {
    m_wTemplateId = wTemplateId;
    m_hModule = args.hResource;
}

BOOL CMainFrameBase::ReadInkColor(LPCWSTR lpszInkNumber, CWStr& strColor) {
    CRegistryKey key(HKEY_CURRENT_USER, PopupInkKey(lpszInkNumber), FALSE, KEY_READ);
    if (!key.IsOpen()) return FALSE;
    strColor = key.QueryString(L"Color", L"BK", MAX_PATH);
    // A colour value that is there but empty counts as black too.
    if (strColor.IsEmpty()) strColor = L"BK";
    return TRUE;
}

BOOL CMainFrameBase::ReadPackageColor(PackageColor& out, CTraceLog& log) const {
    CWStr color;
    if (!ReadInkColor(m_args.inkNumber, color)) return FALSE;
    // An unknown name does not fail the call, because LookUpPackageColor has already put black's
    // row into out.
    if (!LookUpPackageColor(color, out)) log.Print(L"Color Type = unknown\n");
    return TRUE;
}

void CMainFrameBase::AttachControls(HWND hWnd) {
    m_hPrint = GetDlgItem(hWnd, IDC_PRINT);
    m_hClose = GetDlgItem(hWnd, IDC_CLOSE);
    m_hDontShow = GetDlgItem(hWnd, IDC_DONT_SHOW);
}

INT_PTR CMainFrameBase::WindowProc(HWND, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG: return OnInitDialog();
    case WM_DRAWITEM: OnDrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return 1;
    case WM_COMMAND: return OnCommand(LOWORD(wParam));
    // Closing the window takes the same way as the close button, so the check box is honoured here
    // too.
    case WM_CLOSE: OnOK(); return 1;
    default: return 0;
    }
}

INT_PTR CMainFrameBase::OnCommand(WORD wId) {
    switch (wId) {
    // The dialog manager can send IDOK and IDCANCEL for Enter and Esc even without such buttons;
    // both close the popup. Only ids not listed here reach the derived class.
    case IDOK:
    case IDCANCEL:
    case IDC_CLOSE: OnOK(); return 1;
    case IDC_PRINT: OnPrintImage(); return 1;
    default: return OnVersionCommand(wId);
    }
}

BOOL CMainFrameBase::SetItemString(int iItem, UINT uStringId) {
    CWStr text;
    if (!text.LoadString(uStringId)) return FALSE;
    SetDlgItemTextW(m_hWnd, iItem, text);
    return TRUE;
}

BOOL CMainFrameBase::SetTexts() {
    CWStr caption;
    if (!caption.LoadString(IDS_CAPTION)) return FALSE;
    SetWindowTextW(m_hWnd, caption);
    return SetItemString(IDC_PRINT, IDS_PRINT) && SetItemString(IDC_CLOSE, IDS_CLOSE) &&
           SetItemString(IDC_DONT_SHOW, IDS_DONT_SHOW);
}

BOOL CMainFrameBase::OnInitDialog() {
    CTraceLog log(L"CMainFrameBase::OnInitDialog");
    // Either failure ends the popup with 2, while OnOK ends it with 1. The texts are not touched
    // when the ink has no information.
    if (!SelectInkInfo() || !SetTexts()) {
        log.Print(L"no ink information or a string is missing\n");
        EndModeless(2);
        return TRUE;
    }
    // An ink in state "End" starts with the print button disabled; lstrcmpiW ignores case.
    if (lstrcmpiW(m_args.state, L"End") == 0) EnableWindow(m_hPrint, FALSE);
    return TRUE;
}

void CMainFrameBase::OnOK() {
    // The check box must be read before EndModeless ends the dialog it belongs to. If the key does
    // not open, the popup closes without a record.
    if (IsDlgButtonChecked(m_hWnd, IDC_DONT_SHOW) == BST_CHECKED) {
        CRegistryKey key(HKEY_CURRENT_USER, PopupInkKey(m_args.inkNumber), TRUE, KEY_ALL_ACCESS);
        if (key.IsOpen()) key.SetDWORD(L"IsPopup", 1);
    }
    EndModeless(1);
}

void CMainFrameBase::OnDrawItem(const DRAWITEMSTRUCT* pItem) {
    if (!pItem || pItem->CtlID != IDC_PICTURE || m_wBitmapId == 0) return;
    std::optional<PackedDib> dib = LoadPackedDib(m_args.hBitmaps, m_wBitmapId);
    if (!dib) return;
    const int iItemWidth = pItem->rcItem.right - pItem->rcItem.left;
    const int iItemHeight = pItem->rcItem.bottom - pItem->rcItem.top;
    // Centres the picture in the item. An item 200 wide with a bitmap 150 wide gives 25; a bitmap
    // 260 wide gives -30, which is raised to 0, so the picture starts at the left edge.
    m_iPictureX = std::max((iItemWidth - dib->iWidth) / 2, 0);
    m_iPictureY = std::max((iItemHeight - dib->iHeight) / 2, 0);
    DrawPackedDib(pItem->hDC, m_iPictureX, m_iPictureY, *dib);
}

void CMainFrameBase::EnableButtons(BOOL bEnable) {
    EnableWindow(m_hPrint, bEnable);
    EnableWindow(m_hClose, bEnable);
}

void CMainFrameBase::OnPrintImage() {
    CTraceLog log(L"CMainFrameBase::OnPrintImage() : start");
    // The buttons stay disabled through the question and the print job, so they cannot start a
    // second job or close the popup meanwhile.
    EnableButtons(FALSE);
    CConfirm confirm(m_args.hResource, m_hWnd);
    if (confirm.DoModal() == 1) OnPrintImageType1_2();
    EnableButtons(TRUE);
}

void CMainFrameBase::OnPrintImageType1_2() {
    CTraceLog log(L"CMainFrameBase::OnPrintImageType1_2() : start");
    if (!m_args.hBitmaps) {
        log.Print(L"error : hInst == NULL\n");
        return;
    }
    if (m_wBitmapId == 0) {
        log.Print(L"error : BMP ID == 0\n");
        return;
    }
    log.Print(L"lpDriverName = %s\n", static_cast<LPCWSTR>(m_args.driver));
    log.Print(L"lpPrinterName = %s\n", static_cast<LPCWSTR>(m_args.printer));
    log.Print(L"lpPortName = %s\n", static_cast<LPCWSTR>(m_args.port));
    log.Print(L"Target Bitmap ID = %d\n", m_wBitmapId);
    std::optional<PackedDib> dib = LoadPackedDib(m_args.hBitmaps, m_wBitmapId);
    if (!dib) {
        log.Print(L"the bitmap is missing or unsound\n");
        return;
    }
    HWND hPicture = GetDlgItem(m_hWnd, IDC_PICTURE);
    PackagePrintJob job{m_args.printer, L"", 0, 0};
    {
        // The picture's size on screen depends on this resolution, and the print code needs it to
        // give the same size on paper. The inner block ends the window DC's scope before the job
        // starts.
        const CWindowDC dcScreen(hPicture);
        job.iScreenDpiX = GetDeviceCaps(dcScreen, LOGPIXELSX);
        job.iScreenDpiY = GetDeviceCaps(dcScreen, LOGPIXELSY);
    }
    WCHAR szTitle[129] = {};
    GetWindowTextW(m_hWnd, szTitle, 129);
    // The job keeps only a pointer, so szTitle must live until PrintPackagePicture returns.
    job.lpszDocumentName = szTitle;
    PrintPackagePicture(job, *dib);
}

}  // namespace inkorder
