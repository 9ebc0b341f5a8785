/*
 * Shows a modal warning built almost wholly from the resource library: one table row picks the
 * template and the string numbers, and texts, fonts and colours are loaded while the dialog
 * initialises. During a print job the dialog takes over the progress meter's notice window, so the
 * job can end the warning by itself. Confirming, refusing, closing and the job's notices all leave
 * through EndWith, which gives the notice window back. Each text line has one style, used first
 * for its font and later when Windows asks for its colours.
 */
#include "CDrakFY06WrDlg.h"

#include <shellapi.h>

#include <cwchar>

#include "CDatReader.h"
#include "CModuleOwner.h"
#include "CPrnInkName.h"
#include "CProgressMeter.h"
#include "CTraceLog.h"
#include "ModuleState.h"
#include "ImageModule.h"
#include "SystemCalls.h"
#include "SystemHelpers.h"

namespace {

constexpr UINT IDS_DRAKWARN_CAPTION = 32122;
constexpr UINT IDS_DRAKWARN_HOWTOBUY_URL = 33012;
constexpr UINT IDI_DRAKWARN_RESOURCE = 32125;
constexpr UINT IDI_DRAKWARN_BITMAP = 32124;
constexpr int kTitleLine = 0;
constexpr int kHiddenLine = 1;
constexpr int kFirstCartridgeLine = 2;
constexpr int kFirstExtraLine = kFirstCartridgeLine + kCartridgeSlots;

// Eight hex digits: the upper four and the lower four; FALSE when the string is empty or absent.
BOOL ReadHexPair(UINT uId, int& iHigh, int& iLow) {
    // The text "00140010" gives 0x14 = 20 and 0x10 = 16. On an empty text both outputs keep what
    // the caller put in, which is how SetControlAttributes supplies its defaults.
    const CWStr str = LoadText(uId);
    if (str.IsEmpty()) return FALSE;
    const DWORD dw = wcstoul(str, nullptr, 16);
    iHigh = HIWORD(dw);
    iLow = LOWORD(dw);
    return TRUE;
}

BOOL ReadHexColor(UINT uId, COLORREF& cr) {
    const CWStr str = LoadText(uId);
    if (str.IsEmpty()) return FALSE;
    // A COLORREF holds blue, green and red from the high byte down, so the text "0000FF" is red;
    // the mask clears the unused top byte.
    cr = wcstoul(str, nullptr, 16) & 0xFFFFFF;
    return TRUE;
}

constexpr UINT kHhDisplayTopic = 0;

}  // namespace

const DrakWarningVariant DrakWarningVariants[4] = {
    {132, 33000, 3, 33013, 33014, 10, 10, 33010, 33100, FALSE},
    {133, 33200, 3, 33212, 33213, 20, 10, 33210, 33300, FALSE},
    {134, 33400, 4, 33412, 33413, 20, 10, 33410, 33500, FALSE},
    {135, 33600, 4, 33612, 33613, 20, 10, 33610, 33700, TRUE},
};

// m_Variant is declared ahead of m_iVariant and so initialised first; the range test is therefore
// written twice instead of being read back from m_iVariant.
CDrakFY06WrDlg::CDrakFY06WrDlg(int iVariant)
    : m_Variant(DrakWarningVariants[iVariant >= 0 && iVariant < 4 ? iVariant : 0]),
      m_iVariant(iVariant >= 0 && iVariant < 4 ? iVariant : 0) {
    m_wTemplateId = m_Variant.wTemplateId;
}

int CDrakFY06WrDlg::ChooseVariant(int iVariant) {
    if (iVariant < 1 || iVariant > 3) return 0;
    const HMODULE hResource = GetResourceModuleHandle();
    const WORD wTemplate = DrakWarningVariants[iVariant].wTemplateId;
    return hResource && FindResourceW(hResource, MAKEINTRESOURCEW(wTemplate), MAKEINTRESOURCEW(5)) ? iVariant : 0;
}

// Style index to control number: 2 gives 32900, 7 gives 32905, 8 gives 32112 and 11 gives 32115.
int CDrakFY06WrDlg::LineId(int iLine) const {
    if (iLine == kTitleLine) return IDC_DRAKWARN_TITLE;
    if (iLine == kHiddenLine) return IDC_DRAKWARN_HIDDEN;
    if (iLine < kFirstExtraLine) return IDC_DRAKWARN_CARTRIDGE + iLine - kFirstCartridgeLine;
    return IDC_DRAKWARN_EXTRA + iLine - kFirstExtraLine;
}

BOOL CDrakFY06WrDlg::OnInitDialog() {
    CTraceLog log(L"CDrakFY06WrDlg::OnInitDialog");
    if (m_pProgressMeter) {
        // The old notice window must be read before it is replaced, since EndWith restores it. The
        // wait is checked only after this window is registered, so a job that moves on later can
        // still be noticed through WindowProc.
        m_pProgressMeter->GetNoticeWindow(PROGRESS_NOTICE_WINDOW, &m_hSavedNotice);
        m_pProgressMeter->SetNoticeWindow(PROGRESS_NOTICE_WINDOW, reinterpret_cast<INT_PTR>(m_hWnd));
        DWORD dwReason = 0;
        if (!m_pProgressMeter->GetWaitReason(&dwReason)) {
            log.Print(L"no wait reason: the job moved on\n");
            EndWith(DRAK_WARN_JOB_MOVED);
            return FALSE;
        }
    }
    SetWindowTextW(m_hWnd, LoadText(IDS_DRAKWARN_CAPTION));
    // The handles have to be in place before ShowControls applies the fonts. A control the
    // template lacks leaves a null handle, which StyleOf skips.
    for (int i = 0; i < kLines; ++i) m_Styles[i].m_hWnd = GetDlgItem(m_hWnd, LineId(i));
    MakeMsgString();
    MakeHelpPath();
    if (m_Variant.bHowToBuy) m_strHowToBuy = LoadText(IDS_DRAKWARN_HOWTOBUY_URL);
    ShowControls();
    BringToFront();
    return FALSE;
}

void CDrakFY06WrDlg::MakeMsgString() {
    CPrnInkName inkName(pBaseInfo->PrinterName);
    int iLine = 0;
    for (int i = 0; i < kCartridgeSlots; ++i) {
        if (m_SlotFlags[i] != 1) continue;
        CWStr strName;
        inkName.GetInkName(i, strName);
        if (!strName.IsEmpty()) m_strNames[iLine++] = strName;
    }
    m_strTitle = LoadText(m_Variant.uTitle);
    for (int i = 0; i < m_Variant.nExtraLines; ++i) m_strExtra[i] = LoadText(m_Variant.uTitle + 2 + i);
}

void CDrakFY06WrDlg::MakeHelpPath() {
    if (m_iHelp != 1) return;
    const CWStr strFile = LoadText(m_Variant.uHelpFile);
    if (strFile.IsEmpty()) return;
    CDatReader reader;
    CWStr strPath = reader.GetPrivateRegString(pBaseInfo->PrinterName, CurrentDriverKey(), L"InstallPath");
    if (!strPath.IsEmpty()) strPath += L"\\";
    m_strHelpPath = strPath + strFile;
}

void CDrakFY06WrDlg::ShowControls() {
    m_bColorsSet = TRUE;
    SetControlAttributes();
    ShowWindow(GetDlgItem(m_hWnd, IDCANCEL), SW_SHOW);
    HWND hConfirm = GetDlgItem(m_hWnd, IDC_DRAKWARN_CONFIRM);
    ShowWindow(hConfirm, SW_SHOW);
    SetFocus(hConfirm);
    ShowWindow(GetDlgItem(m_hWnd, IDC_DRAKWARN_HELP), IsFileExist(m_strHelpPath) ? SW_SHOW : SW_HIDE);
    ShowWindow(GetDlgItem(m_hWnd, IDC_DRAKWARN_HOWTOBUY), m_strHowToBuy.IsEmpty() ? SW_HIDE : SW_SHOW);
    SetDlgItemTextW(m_hWnd, IDC_DRAKWARN_TITLE, m_strTitle);
    ShowWindow(GetDlgItem(m_hWnd, IDC_DRAKWARN_TITLE), SW_SHOW);
    ShowWindow(GetDlgItem(m_hWnd, IDC_DRAKWARN_HIDDEN), SW_HIDE);
    for (int i = 0; i < kCartridgeSlots; ++i) {
        SetDlgItemTextW(m_hWnd, IDC_DRAKWARN_CARTRIDGE + i, m_strNames[i]);
        ShowWindow(GetDlgItem(m_hWnd, IDC_DRAKWARN_CARTRIDGE + i), SW_SHOW);
    }
    for (int i = 0; i < m_Variant.nExtraLines; ++i) {
        SetDlgItemTextW(m_hWnd, IDC_DRAKWARN_EXTRA + i, m_strExtra[i]);
        ShowWindow(GetDlgItem(m_hWnd, IDC_DRAKWARN_EXTRA + i), SW_SHOW);
    }
}

void CDrakFY06WrDlg::SetControlAttributes() {
    int iX = m_Variant.iIconX, iY = m_Variant.iIconY;
    ReadHexPair(m_Variant.uIconPosition, iX, iY);
    m_ptIcon = {iX, iY};
    int iWidth = 32, iHeight = 32;
    ReadHexPair(m_Variant.uLayout, iWidth, iHeight);
    m_sizeIcon = {iWidth, iHeight};
    COLORREF crBack = 0;
    if (ReadHexColor(m_Variant.uLayout + 1, crBack)) {
        m_hBackBrush.Reset(CreateSolidBrush(crBack));
        // The line backgrounds must match the dialog's brush, or each text would stand in a box of
        // another colour.
        for (CTextStyle& style : m_Styles) style.SetBackColor(GetRValue(crBack), GetGValue(crBack), GetBValue(crBack));
    }
    for (int i = 0; i < kLines; ++i) {
        if (i == kHiddenLine) continue;
        const int iGroup = i == kTitleLine ? 0 : i < kFirstExtraLine ? 1 : 2 + (i - kFirstExtraLine);
        ApplyStyleStrings(m_Styles[i], iGroup);
        m_Styles[i].ApplyFont();
    }
}

void CDrakFY06WrDlg::ApplyStyleStrings(CTextStyle& style, int iGroup) const {
    // Group 2 of variant 0 starts at 33100 + 20 = 33120, with the colour at 33123. Each empty text
    // leaves that one property at the style's present value.
    const UINT uBase = m_Variant.uStyle + 10 * iGroup;
    CWStr str = LoadText(uBase);
    if (!str.IsEmpty()) style.m_iPointSize = _wtoi(str);
    str = LoadText(uBase + 1);
    if (!str.IsEmpty()) style.m_iWeight = _wtoi(str);
    str = LoadText(uBase + 2);
    if (!str.IsEmpty()) style.m_strFaceName = str;
    ReadHexColor(uBase + 3, style.m_crText);
}

void CDrakFY06WrDlg::OnPaint() {
    CPaintDC dc(m_hWnd);
    HMODULE hModule = GetResourceModuleHandle();
    UINT uIcon = IDI_DRAKWARN_RESOURCE;
    // Type 14 is RT_GROUP_ICON. The resource library's own icon wins; otherwise the other icon
    // number is used, from the bitmap module when there is one and else still from the resource
    // library.
    if (!FindResourceW(hModule, MAKEINTRESOURCEW(uIcon), MAKEINTRESOURCEW(14))) {
        uIcon = IDI_DRAKWARN_BITMAP;
        if (GetBitmapModuleHandle()) hModule = GetBitmapModuleHandle();
    }
    DrawResourceIcon(dc, hModule, uIcon, m_ptIcon.x, m_ptIcon.y, m_sizeIcon.cx, m_sizeIcon.cy);
}

void CDrakFY06WrDlg::OnHelp() const {
    if (IsChmFile(m_strHelpPath)) {
        CallHtmlHelp(GetDesktopWindow(), m_strHelpPath, kHhDisplayTopic, 0);
        return;
    }
    WinHelpW(GetDesktopWindow(), m_strHelpPath, HELP_FORCEFILE, 0);
}

INT_PTR CDrakFY06WrDlg::OnCommand(WORD wId) {
    switch (wId) {
    case IDC_DRAKWARN_CONFIRM: EndWith(DRAK_WARN_CONFIRM); return TRUE;
    case IDCANCEL: EndWith(DRAK_WARN_REFUSE); return TRUE;
    case IDC_DRAKWARN_HELP: OnHelp(); return TRUE;
    case IDC_DRAKWARN_HOWTOBUY:
        if (!m_Variant.bHowToBuy) return FALSE;
        ShellExecuteW(m_hWnd, L"open", m_strHowToBuy, nullptr, nullptr, SW_SHOWNORMAL);
        return TRUE;
    default: return FALSE;
    }
}

CTextStyle* CDrakFY06WrDlg::StyleOf(HWND hCtl) {
    for (CTextStyle& style : m_Styles) {
        if (style.m_hWnd && style.m_hWnd == hCtl) return &style;
    }
    return nullptr;
}

INT_PTR CDrakFY06WrDlg::OnCtlColorStatic(HDC hDC, HWND hCtl) {
    CTextStyle* pStyle = StyleOf(hCtl);
    // Zero means unhandled, so a static control outside the style table gets the default colours.
    if (!pStyle) return 0;
    SetTextColor(hDC, pStyle->m_crText);
    SetBkColor(hDC, pStyle->m_crBack);
    // Windows does not free the returned brush, so it stays owned by the style and must live as
    // long as the dialog.
    return reinterpret_cast<INT_PTR>(pStyle->m_backBrush ? pStyle->m_backBrush.Get() : GetSysColorBrush(COLOR_BTNFACE));
}

void CDrakFY06WrDlg::EndWith(int iValue) {
    if (m_pProgressMeter) {
        // Restored before the dialog ends, so later notices go to the former window and not to one
        // being destroyed.
        m_pProgressMeter->SetNoticeWindow(PROGRESS_NOTICE_WINDOW, reinterpret_cast<INT_PTR>(m_hSavedNotice));
    }
    EndDialog(m_hWnd, iValue);
}

INT_PTR CDrakFY06WrDlg::WindowProc(HWND, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG: return OnInitDialog();
    case WM_PAINT: OnPaint(); return TRUE;
    case WM_COMMAND: return OnCommand(LOWORD(wParam));
    case WM_CLOSE: EndWith(DRAK_WARN_REFUSE); return TRUE;
    case WM_CTLCOLORDLG:
        // Windows can ask for colours before ShowControls has run or when no background text
        // exists; the system brush serves then.
        return reinterpret_cast<INT_PTR>(m_bColorsSet && m_hBackBrush ? m_hBackBrush.Get()
                                                                      : GetSysColorBrush(COLOR_BTNFACE));
    case WM_CTLCOLORSTATIC: return OnCtlColorStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_PROGRESSIF_STATUS:
    case WM_PROGRESSIF_WAIT:
        // Only the notices of the job's own progress meter end the warning; any process can
        // post these messages. A wait goes on to the owner as the meter's, once the notices are
        // given back.
        if (!m_pProgressMeter || !m_pProgressMeter->TakeNotice(m_hWnd, uMsg)) return TRUE;
        EndWith(DRAK_WARN_JOB_MOVED);
        if (uMsg == WM_PROGRESSIF_WAIT && m_hOwner) m_pProgressMeter->HandOnWait(m_hOwner);
        return TRUE;
    default: return FALSE;
    }
}
