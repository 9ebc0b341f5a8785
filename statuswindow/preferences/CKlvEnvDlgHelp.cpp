// Help of the monitoring preferences: the Help button, "What's This?" on a right click and
// the help key, through HTML Help for a CHM help file and WinHelp otherwise.
#include "CKlvEnvDlg.h"

#include "CModuleOwner.h"
#include "CTraceLog.h"
#include "GdiObjects.h"
#include "SystemCalls.h"
#include "SystemHelpers.h"

namespace {

// Controls of one group share a topic: 200 to 203 open the same one as their group box 220. The
// zero pair must stay last, because HelpIdOf and WinHelp read rows until they meet it.
constexpr CKlvEnvDlg::HelpIdRow kHelpTable[] = {
    {100, 0x3000}, {220, 0x3005}, {200, 0x3005}, {201, 0x3005}, {202, 0x3005},
    {203, 0x3005}, {221, 0x3010}, {204, 0x3010}, {206, 0x3010}, {205, 0x3010},
    {207, 0x3010}, {222, 0x3010}, {223, 0x3010}, {208, 0x3015}, {0, 0},
};

// Ties SetHelpWinType, which defines the window under this name, to ShowHelpTopic, which asks for
// it by the same name.
constexpr WCHAR kContextWinType[] = L"KlvHH_Context";
constexpr int kTopicChars = 520;

// A missing or hidden control contains no point. PtInRect leaves out the right and bottom edges.
BOOL IsInside(HWND hWnd, POINT ptScreen) {
    RECT rc{};
    return hWnd && IsWindowVisible(hWnd) && GetWindowRect(hWnd, &rc) && PtInRect(&rc, ptScreen);
}

}  // namespace

const CKlvEnvDlg::HelpIdRow* CKlvEnvDlg::HelpTable() const { return kHelpTable; }

// Catches points between the controls of a group, where no listed control was hit. The tray group
// wins if the two rectangles overlap.
DWORD CKlvEnvDlg::HelpIdAt(POINT ptScreen) const {
    if (IsInside(Item(IDC_TRAY_GROUP), ptScreen)) return 0x3010;
    if (IsInside(Item(IDC_NOTIFY_GROUP), ptScreen)) return 0x3005;
    return 0;
}

HWND CKlvEnvDlg::HtmlHelp(HWND hWnd, LPCWSTR lpszFile, UINT uCommand, DWORD_PTR dwData) const {
    return CallHtmlHelp(m_htmlHelp, hWnd, lpszFile, uCommand, dwData);
}

// For an empty file name this is FALSE, and OnHelpButton, OnContextMenu and OnHelpInfo then take
// the WinHelp branch.
BOOL CKlvEnvDlg::HasChmHelp() const { return !m_strHelpFile.IsEmpty() && IsChmFile(m_strHelpFile); }

DWORD CKlvEnvDlg::HelpIdOf(int iControl) const {
    for (const HelpIdRow* pRow = HelpTable(); pRow->iControl || pRow->dwHelpId; ++pRow) {
        if (pRow->iControl == static_cast<DWORD>(iControl)) return pRow->dwHelpId;
    }
    return 0;
}

// These three buttons have no row in the help tables, so the handlers recognise them by position
// and pass them to HTML Help's own pop-up commands.
BOOL CKlvEnvDlg::IsOnButton(POINT ptScreen) const {
    return IsInside(Item(IDOK), ptScreen) || IsInside(Item(IDCANCEL), ptScreen) ||
           IsInside(Item(IDC_HELPBTN), ptScreen);
}

void CKlvEnvDlg::OnHelpButton() {
    if (HasChmHelp()) {
        // The window type is defined first so that the topic opened next can appear in it.
        HtmlHelp(m_hWnd, m_strHelpFile, HH_SET_WIN_TYPE, reinterpret_cast<DWORD_PTR>(&m_helpWinType));
        HtmlHelp(m_hWnd, m_strHelpFile, HH_HELP_CONTEXT, kHelpDialog);
        return;
    }
    WinHelpW(m_hWnd, m_strHelpFile, HELP_CONTEXT, kHelpDialog);
}

void CKlvEnvDlg::SetHelpWinType() const {
    HH_WINTYPE type{};
    type.cbStruct = sizeof type;
    // HTML Help ignores a member whose HHWIN_PARAM flag is missing here, so setting another such
    // member needs its flag too.
    type.fsValidMembers = HHWIN_PARAM_PROPERTIES | HHWIN_PARAM_RECT | HHWIN_PARAM_EXSTYLES | HHWIN_PARAM_SHOWSTATE |
                          HHWIN_PARAM_TB_FLAGS | HHWIN_PARAM_TABPOS | HHWIN_PARAM_TABORDER;
    type.pszType = kContextWinType;
    type.pszCaption = m_helpWinType.pszCaption;
    type.dwExStyles = WS_EX_TOOLWINDOW;
    type.nShowState = SW_RESTORE;
    for (int i = 0; i < HH_MAX_TABS + 1; ++i) type.tabOrder[i] = static_cast<BYTE>(i < 5 ? i : (i <= 10 ? 255 : i));
    POINT pt{};
    GetCursorPos(&pt);
    const CWindowDC dc(nullptr);
    const int cxScreen = GetDeviceCaps(dc, HORZRES);
    const int cyScreen = GetDeviceCaps(dc, VERTRES);
    const int cx = cxScreen / 4;
    const int cy = cyScreen / 4;
    // The window takes a quarter of the screen each way and flips to the other side of the cursor
    // where it would cross the edge. On 1920 x 1080 with the cursor at (1800, 100), 1800 + 480
    // passes 1920, so x becomes 1320 while y stays 100.
    const int x = pt.x + cx > cxScreen ? pt.x - cx : pt.x;
    const int y = pt.y + cy > cyScreen ? pt.y - cy : pt.y;
    type.rcWindowPos = {x, y, x + cx, y + cy};
    HtmlHelp(nullptr, nullptr, HH_SET_WIN_TYPE, reinterpret_cast<DWORD_PTR>(&type));
}

BOOL CKlvEnvDlg::PopUpHelpMenu(POINT ptScreen) const {
    CMenuOwner menu(CreatePopupMenu());
    if (!menu) return FALSE;
    CWStr strItem;
    strItem.LoadString(IDS_HELP_MENU, m_resource.Get());
    AppendMenuW(menu.Get(), MF_STRING, IDM_HELP_WHATS_THIS, strItem);
    // TPM_RETURNCMD makes the call return the chosen id instead of posting WM_COMMAND; dismissing
    // the menu returns 0 and so gives FALSE.
    const UINT uChosen = static_cast<UINT>(
        TrackPopupMenu(menu.Get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, ptScreen.x, ptScreen.y, 0, m_hWnd, nullptr));
    return uChosen == IDM_HELP_WHATS_THIS;
}

BOOL CKlvEnvDlg::ShowHelpTopic(HWND hWnd, DWORD dwHelpId) const {
    WCHAR szTopic[kTopicChars];
    // With help file P.chm and id 0x3005 this builds P.chm::HTML\0X3005.htm>KlvHH_Context. The
    // part after > names the window type, so SetHelpWinType has to run first.
    const int n = _snwprintf(szTopic, kTopicChars, L"%s::HTML\\0X%04X.htm>%s", static_cast<LPCWSTR>(m_strHelpFile),
                             dwHelpId, kContextWinType);
    // A result equal to the buffer size means the text filled it with no room for the terminator,
    // so it is refused like a truncated one.
    if (n < 0 || n >= kTopicChars) return FALSE;
    HtmlHelp(hWnd, szTopic, HH_DISPLAY_TOPIC, 0);
    return TRUE;
}

void CKlvEnvDlg::OnContextMenu(HWND hClicked, POINT ptScreen) {
    const HelpIdRow* pTable = HelpTable();
    if (!HasChmHelp()) {
        WinHelpW(hClicked, m_strHelpFile, HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(pTable));
        return;
    }
    // The clicked control's own row decides first, and the position only when it has none. Nothing
    // is shown until the user picks the menu item.
    DWORD dwHelpId = HelpIdOf(GetDlgCtrlID(hClicked));
    if (!dwHelpId) dwHelpId = HelpIdAt(ptScreen);
    if (dwHelpId) {
        if (!PopUpHelpMenu(ptScreen)) return;
        SetHelpWinType();
        ShowHelpTopic(hClicked, dwHelpId);
    } else if (IsOnButton(ptScreen) && PopUpHelpMenu(ptScreen)) {
        HtmlHelp(hClicked, m_strHelpFile, HH_TP_HELP_CONTEXTMENU, reinterpret_cast<DWORD_PTR>(pTable));
    }
}

// Unlike a right click, the help key opens the topic without a menu, and there is no fallback to
// HelpIdAt.
BOOL CKlvEnvDlg::OnHelpInfo(const HELPINFO* pInfo) {
    if (!pInfo) return TRUE;
    HWND hItem = static_cast<HWND>(pInfo->hItemHandle);
    const HelpIdRow* pTable = HelpTable();
    if (!HasChmHelp()) {
        WinHelpW(hItem, m_strHelpFile, HELP_WM_HELP, reinterpret_cast<ULONG_PTR>(pTable));
        return TRUE;
    }
    SetHelpWinType();
    if (const DWORD dwHelpId = HelpIdOf(pInfo->iCtrlId)) return ShowHelpTopic(hItem, dwHelpId);
    if (IsOnButton(pInfo->MousePos)) {
        HtmlHelp(hItem, m_strHelpFile, HH_TP_HELP_WM_HELP, reinterpret_cast<DWORD_PTR>(pTable));
    }
    return TRUE;
}
