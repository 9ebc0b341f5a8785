/*
 * Runs the preferences dialog of one printer: sound, tray icon, shared monitoring and the list of
 * statuses to notify about. The caller sets the names, then calls Initialize to load the
 * libraries, then DoModal. OnInitDialog ends a duplicate dialog early; otherwise it reads the
 * settings from the user's registry key and fills gaps from the profile. While the dialog is open,
 * edits live in the members and the two lists, and ExchangeControls moves the check box states
 * both ways. OnOK stores the edits; Cancel drops them.
 */
#include "CKlvEnvDlg.h"

#include <windowsx.h>

#include "CDatReader.h"
#include "CDrvSettingDll.h"
#include "CRegistryKey.h"
#include "CTraceLog.h"
#include "DriverPaths.h"
#include "LanguageSection.h"
#include "ModuleState.h"
#include "MonitorTargetKey.h"
#include "RtlMessageBox.h"
#include "SharedPrinterMap.h"
#include "SystemCalls.h"
#include "SystemHelpers.h"
#include "OrdinalText.h"

namespace {

constexpr WCHAR kSoundNotifyEnable[] = L"SoundNotifyEnable";
constexpr WCHAR kTrayIconEnable[] = L"TrayIconEnable";
constexpr WCHAR kTrayIconSelected[] = L"TrayIconSelected";
// Also the upper limit for the stored icon number; 0 to 2 are the real icons.
constexpr int kPreviewNone = 3;  // index of the "no tray icon" preview
constexpr int kSmallIcon = 16;

}  // namespace

CKlvEnvDlg::CKlvEnvDlg() = default;
// The comparison leaves the string module alone if another one has been set since Initialize.
CKlvEnvDlg::~CKlvEnvDlg() {
    // Strings no longer come from the library that is freed with the dialog.
    if (m_resource.IsLoaded() && GetStringModuleHandle() == m_resource.Get()) SetStringModuleHandle(nullptr);
}

// Must run before Initialize, which loads the library named here and passes the other names on. A
// null name becomes an empty string.
void CKlvEnvDlg::SetNames(LPCWSTR lpszPrinter, LPCWSTR lpszDriver, LPCWSTR lpszPort, LPCWSTR lpszModelID,
                          LPCWSTR lpszProfile, LPCWSTR lpszResource) {
    m_strPrinter = lpszPrinter ? lpszPrinter : L"";
    m_strDriver = lpszDriver ? lpszDriver : L"";
    m_strPort = lpszPort ? lpszPort : L"";
    m_strModelID = lpszModelID ? lpszModelID : L"";
    m_strProfile = lpszProfile ? lpszProfile : L"";
    m_strResource = lpszResource ? lpszResource : L"";
}

// When the resource library does not load, this returns before m_bInitialized is set, and a later
// DoModal gives -1.
void CKlvEnvDlg::Initialize() {
    CTraceLog log(L"CKlvEnvDlg::Initialize");
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (GetVersionExW(&version)) m_dwPlatform = version.dwPlatformId;
    m_resource = CModuleOwner(static_cast<LPCWSTR>(m_strResource));
    if (!m_resource.IsLoaded()) {
        RtlMessageBox(nullptr, L"Cannot link Resource Dll", L"Zorva Kelvano 3", MB_OK);
        return;
    }
    SetStringModuleHandle(m_resource.Get());
    WCHAR szBitmap[MAX_PATH] = {};
    if (GetBmpDllPath(szBitmap, MAX_PATH, m_strDriver, m_strModelID, m_strPrinter) && szBitmap[0]) {
        m_bitmapOwn = CModuleOwner(szBitmap);
    }
    // A borrowed handle: m_bitmapOwn or m_resource owns the module. Without a bitmap library of
    // its own, the dialog takes its images from the resource library.
    m_hBitmap = m_bitmapOwn.IsLoaded() ? m_bitmapOwn.Get() : m_resource.Get();
    m_notifyList.SetModules(m_resource.Get(), m_hBitmap);
    m_strServiceName =
        CDatReader().GetPrivateRegString(m_strPrinter, GetDriverDefinitionKey(m_strDriver), L"KLVSRV_INTERNALNAME");
    m_pShared = std::make_unique<CSharedPrinterMonitoring>(m_strDriver, m_strModelID, m_strPrinter, m_strServiceName,
                                                           m_dwPlatform);
    m_bInitialized = TRUE;
}

INT_PTR CKlvEnvDlg::DoModal() { return RunTemplate(IDD); }

// Hands the module and template id to RunModal through members. The result is -1 when there is no
// library, else what RunModal returns.
INT_PTR CKlvEnvDlg::RunTemplate(WORD wTemplate) {
    CTraceLog log(L"CKlvEnvDlg::DoModal");
    // Only the loaded resource library holds the template: the current resource module is not asked.
    if (!m_resource.IsLoaded()) return -1;
    m_hModule = m_resource.Get();
    m_wTemplateId = wTemplate;
    return RunModal();
}

void CKlvEnvDlg::AttachControls(HWND hWnd) {
    m_iconList.Attach(GetDlgItem(hWnd, IDC_ICON_LIST));
    m_notifyList.SetWindow(GetDlgItem(hWnd, IDC_NOTIFY_LIST));
}

INT_PTR CKlvEnvDlg::WindowProc(HWND, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG: return OnInitDialog();
    case WM_COMMAND: OnCommand(LOWORD(wParam)); return 0;
    case WM_NOTIFY:
        OnNotify(reinterpret_cast<const NMHDR*>(lParam));
        // DWLP_MSGRESULT is the slot in which a dialog leaves the result of a notification.
        SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, 0);
        return 0;
    case WM_HELP: return OnHelpInfo(reinterpret_cast<const HELPINFO*>(lParam));
    case WM_CONTEXTMENU:
        // The signed macros keep negative coordinates, which occur left of or above the primary
        // monitor and as -1, -1 when the menu is asked for by keyboard.
        OnContextMenu(reinterpret_cast<HWND>(wParam), {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_PAINT: {
        CPaintDC dc(m_hWnd);
        return 0;
    }
    case WM_DESTROY: OnDestroy(); return 0;
    default: return 0;
    }
}

void CKlvEnvDlg::OnCommand(WORD wId) {
    switch (wId) {
    case IDOK: OnOK(); break;
    case IDCANCEL: EndDialog(m_hWnd, IDCANCEL); break;
    case IDC_HELPBTN: OnHelpButton(); break;
    // The click only updates the members; the registry is written on OK.
    case IDC_SOUND: ExchangeControls(1); break;
    case IDC_DEFAULT: OnDefaultBtn(); break;
    case IDC_TRAY: OnTrayIconCheck(); break;
    case IDC_SHARED: OnSharedCheck(); break;
    default: break;
    }
}

void CKlvEnvDlg::OnNotify(const NMHDR* pHeader) {
    if (!pHeader) return;
    if (pHeader->idFrom == IDC_NOTIFY_LIST) {
        if (pHeader->code == NM_CLICK)
            m_notifyList.OnClick(reinterpret_cast<const NMITEMACTIVATE*>(pHeader));
        else if (pHeader->code == LVN_KEYDOWN)
            m_notifyList.OnKeyDown(reinterpret_cast<const NMLVKEYDOWN*>(pHeader));
    } else if (pHeader->idFrom == IDC_ICON_LIST) {
        if (pHeader->code == LVN_ITEMCHANGED) {
            OnIconItemChanged(reinterpret_cast<const NMLISTVIEW*>(pHeader));
        } else if (pHeader->code == NM_SETFOCUS || pHeader->code == NM_KILLFOCUS) {
            // The focus state is set before the refresh so that the repaint can show it.
            m_iconList.SetFocus(pHeader->code == NM_SETFOCUS);
            m_iconList.Refresh();
        }
    }
}

// The order of the steps matters: the duplicate check comes before any setting is read, the sound
// switch before GetFromReg, and GetFromReg before CreateNtfyList, which needs the key path found
// there.
BOOL CKlvEnvDlg::OnInitDialog() {
    CTraceLog log(L"CKlvEnvDlg::OnInitDialog");
    HWND hOther = nullptr;
    HANDLE hMapping = nullptr;
    const int iCheck = MultiExecuteCheck(m_strPrinter, m_strPort, APPSEL_PREFERENCES, m_hWnd, &hOther, &hMapping);
    // Kept for the dialog's lifetime, because OnDestroy passes the mapping to ReleaseMapPrinter.
    m_mapping.Reset(hMapping);
    // Both results mean this dialog must not go on; only 1 also brings the other window forward.
    // The posted WM_CLOSE becomes an IDCANCEL command in the dialog manager, and the flag tells
    // OnDestroy to skip the release.
    if (iCheck == 1 || iCheck == 2) {
        if (iCheck == 1 && hOther) SetForegroundWindow(hOther);
        m_bClosingAsDuplicate = TRUE;
        PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
        return TRUE;
    }
    WCHAR szText[32] = {};
    GetPrivateProfileStringW(m_strModelID, L"NBXTYPE", L"", szText, 32, m_strProfile);
    m_bSmart = IsSameTextNoCase(szText, L"SMART");

    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExW(&version);
    // True from version 5.1 on: 5.0 fails, 5.1 and 6.0 pass. On these systems the shared box
    // appears only if the profile sets ShowSharedChk.
    const bool bXpOrLater = version.dwMajorVersion > 5 || (version.dwMajorVersion == 5 && version.dwMinorVersion >= 1);
    if (ProfileInt(L"ShowSharedChk", 0) == 0 && bXpOrLater) {
        ShowWindow(Item(IDC_SHARED), SW_HIDE);
        // Makes ExchangeControls leave the hidden box out in both directions.
        m_box.bShown = FALSE;
    }

    WCHAR szHelp[MAX_PATH] = {};
    WCHAR szInstall[MAX_PATH] = {};
    // A result of 0 counts as success here. The folder and file name are joined without a
    // separator, so the install path has to end with one. If any part is absent, the settings
    // library supplies the help file.
    if (GetLangProfileString(L"HelpFile", szHelp, sizeof szHelp, m_strProfile) == 0 && szHelp[0] &&
        GetInstallPath(szInstall, MAX_PATH, m_strDriver, m_strModelID, m_strPrinter)) {
        m_strHelpFile = CWStr(szInstall) + szHelp;
    } else {
        CDrvSettingDll settings(m_strDriver, m_strModelID, m_strPrinter, m_strPort);
        m_strHelpFile = settings.GetHelpFile(m_strProfile);
    }
    // Adds the question mark to the title bar; a control clicked with it arrives as WM_HELP.
    SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
    SetWindowContextHelpId(m_hWnd, kHelpDialog);

    CWStr strCaption;
    strCaption.LoadString(IDS_CAPTION, m_resource.Get());
    // The port stands in when there is no printer name.
    SetWindowTextW(m_hWnd, strCaption + L" : " + (m_strPrinter.IsEmpty() ? m_strPort : m_strPrinter));

    WCHAR szSound[16] = {};
    GetLangProfileString(L"SOUND", szSound, sizeof szSound, m_strProfile);
    // Empty or non-numeric text also converts to 0, so sound is offered only when the section
    // holds a nonzero number.
    m_bSoundSuppressed = _wtoi(szSound) == 0;

    GetFromReg();
    m_notifyList.Initialize();
    CreateNtfyList();
    m_notifyList.AdjustColumnWidths();

    m_iconList.SetEnabled(m_bTrayIconEnable);
    m_iconList.SetSelected(m_iTrayIconSelected);
    // The boxes must show the loaded values before the icon list is filled: a selection change in
    // that list reads them back through ExchangeControls(1).
    ExchangeControls(0);
    m_iconList.Initialize(m_hBitmap);

    for (int i = 0; i < 4; ++i) {
        // Indexes 0 to 2 load IDB_FIRST_ICON and the two ids after it; index 3 loads the "no icon"
        // picture.
        const UINT uId = i == kPreviewNone ? IDB_NO_ICON : IDB_FIRST_ICON + i;
        m_abmpPreview[i].Reset(
            static_cast<HBITMAP>(LoadImageW(m_hBitmap, MAKEINTRESOURCEW(uId), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR)));
    }
    // Needs the bitmaps loaded just above.
    ShowPreview();
    m_trayIcon.Reset(static_cast<HICON>(
        LoadImageW(m_hBitmap, MAKEINTRESOURCEW(IDI_TRAY), IMAGE_ICON, kSmallIcon, kSmallIcon, LR_DEFAULTCOLOR)));
    SendMessageW(Item(IDC_TRAY_PICTURE), STM_SETICON, reinterpret_cast<WPARAM>(m_trayIcon.Get()), 0);
    if (m_bSoundSuppressed) {
        ShowWindow(Item(IDC_SOUND), SW_HIDE);
        ShowWindow(Item(IDC_SOUND_ICON), SW_HIDE);
    } else {
        m_soundIcon.Reset(static_cast<HICON>(
            LoadImageW(m_hBitmap, MAKEINTRESOURCEW(IDI_SOUND), IMAGE_ICON, kSmallIcon, kSmallIcon, LR_DEFAULTCOLOR)));
        SendMessageW(Item(IDC_SOUND_ICON), STM_SETICON, reinterpret_cast<WPARAM>(m_soundIcon.Get()), 0);
    }
    InitSharedCheck();

    // Fills the cookie that OnDestroy gives back with HH_UNINITIALIZE.
    HtmlHelp(nullptr, nullptr, HH_INITIALIZE, reinterpret_cast<DWORD_PTR>(&m_dwHelpCookie));
    if (HasChmHelp()) HtmlHelp(nullptr, m_strHelpFile, HH_GET_WIN_TYPE, reinterpret_cast<DWORD_PTR>(&m_helpWinType));
    ExchangeControls(0);
    return FALSE;
}

// The model id names the profile section. The default applies to a missing key; a value that is
// not a number reads as 0.
int CKlvEnvDlg::ProfileInt(LPCWSTR lpszKey, int iDefault) const {
    return static_cast<int>(GetPrivateProfileIntW(m_strModelID, lpszKey, iDefault, m_strProfile));
}

// A value missing from the registry is taken from the profile and written back, so later runs find
// it. A value above dwHigh counts as 0 for the caller but stays stored as it is: with dwHigh 1, a
// stored 5 returns 0.
DWORD CKlvEnvDlg::ReadSetting(CRegistryKey& key, LPCWSTR lpszName, DWORD dwHigh) const {
    std::optional<DWORD> value = key.GetDWORD(lpszName);
    if (!value) {
        value = static_cast<DWORD>(ProfileInt(lpszName, 0));
        key.SetDWORD(lpszName, *value);
    }
    return *value <= dwHigh ? *value : 0;
}

// On FALSE the sound and tray members keep the values they had.
BOOL CKlvEnvDlg::GetFromReg() {
    CTraceLog log(L"CKlvEnvDlg::GetFromReg");
    WCHAR szKeyPath[MAX_PATH] = {};
    int iPortFlag = 0;
    BOOL bCreated = FALSE;
    FindOrCreateTargetPrnKey(m_strPrinter, m_strPort, m_strModelID, &iPortFlag, szKeyPath, &bCreated);
    m_strKeyPath = szKeyPath;
    CRegistryKey key(HKEY_CURRENT_USER, m_strKeyPath, FALSE, KEY_ALL_ACCESS);
    // An empty path would stand for HKEY_CURRENT_USER itself, so it is refused even if a key was
    // opened.
    if (m_strKeyPath.IsEmpty() || !key.IsOpen()) return FALSE;
    // While sound is suppressed the stored value is not read, nor is a missing one filled in.
    m_bSoundNotifyEnable = m_bSoundSuppressed ? FALSE : ReadSetting(key, kSoundNotifyEnable, 1);
    m_bTrayIconEnable = ReadSetting(key, kTrayIconEnable, 1);
    // The icon number indexes the three icons and their previews: only 1 to 3 are kept.
    const DWORD dwSelected = ReadSetting(key, kTrayIconSelected, 3);
    m_iTrayIconSelected = static_cast<int>(dwSelected);
    key.Close();
    ReadAgentState();
    ExchangeControls(0);
    return TRUE;
}

// Writes the three settings, then one value per listed status under the Notify subkey. There is no
// rollback: what was written before a failure stays.
BOOL CKlvEnvDlg::SetToReg() {
    CTraceLog log(L"CKlvEnvDlg::SetToReg");
    CRegistryKey key(HKEY_CURRENT_USER, m_strKeyPath, FALSE, KEY_ALL_ACCESS);
    if (m_strKeyPath.IsEmpty() || !key.IsOpen()) return FALSE;
    // While sound is suppressed its hidden box is unchecked, so 0 is stored for it.
    ExchangeControls(1);
    // Every value is written even after one fails; the result says whether all were.
    BOOL bWritten = key.SetDWORD(kSoundNotifyEnable, m_bSoundNotifyEnable ? 1 : 0);
    bWritten = key.SetDWORD(kTrayIconEnable, m_bTrayIconEnable ? 1 : 0) && bWritten;
    bWritten = key.SetDWORD(kTrayIconSelected, static_cast<DWORD>(m_iTrayIconSelected)) && bWritten;
    CRegistryKey notify;
    notify.Create(key.GetHandle(), L"Notify", KEY_ALL_ACCESS);
    if (!notify.IsOpen()) return FALSE;
    for (int i = 0; i < m_notifyList.GetCount(); ++i) {
        const int iStatusNo = m_notifyList.GetStatusNo(i);
        for (CNotifyItem& item : m_items) {
            // List rows and m_items are paired by status number, not by position, so the two need
            // not share an order.
            if (item.iStatusNo != iStatusNo) continue;
            item.iState = m_notifyList.GetState(i);
            bWritten = notify.SetDWORD(item.szValueName, static_cast<DWORD>(item.iState)) && bWritten;
            break;
        }
    }
    return bWritten;
}

// Direction 1 copies the boxes into the members; any other value copies the members into the
// boxes. The selected icon is not covered, since OnIconItemChanged keeps it up to date. Without a
// window the call does nothing.
void CKlvEnvDlg::ExchangeControls(int iDirection) {
    if (!m_hWnd) return;
    if (iDirection == 1) {
        m_bTrayIconEnable = IsChecked(IDC_TRAY);
        m_bSoundNotifyEnable = IsChecked(IDC_SOUND);
        if (m_box.bShown) m_box.bSharedMonitoring = IsChecked(IDC_SHARED);
        return;
    }
    SetCheck(IDC_TRAY, m_bTrayIconEnable);
    SetCheck(IDC_SOUND, m_bSoundNotifyEnable);
    if (m_box.bShown) SetCheck(IDC_SHARED, m_box.bSharedMonitoring);
}

// Fills the list control and m_items side by side from the entries of the resource library.
// SetToReg later needs m_items to find the value name of each row.
void CKlvEnvDlg::CreateNtfyList() {
    CTraceLog log(L"CKlvEnvDlg::CreateNtfyList");
    SetNotifyDefaults(m_strKeyPath, m_strModelID, m_strProfile);
    CRegistryKey notify;
    if (!m_strKeyPath.IsEmpty()) notify.Create(HKEY_CURRENT_USER, m_strKeyPath + L"\\Notify", KEY_ALL_ACCESS);
    m_items.clear();
    int iIndex = 0;
    WCHAR szName[MAX_PATH];
    int iStatusNo = 0;
    // The loop does not advance iIndex itself; EnumSoundName does so through the pointer, and a
    // nonzero result ends the loop.
    while (EnumSoundName(m_resource.Get(), &iIndex, szName, &iStatusNo) == 0) {
        CNotifyItem item;
        item.iStatusNo = iStatusNo;
        lstrcpynW(item.szText, szName, MAX_PATH);
        // Status 7 has the registry value "007" and the profile key "ITEM007".
        _snwprintf(item.szValueName, MAX_PATH, L"%03d", iStatusNo);
        // _snwprintf writes no terminator when the text fills the buffer.
        item.szValueName[MAX_PATH - 1] = L'\0';
        std::optional<DWORD> state = notify.GetDWORD(item.szValueName);
        if (!state) {
            WCHAR szKey[MAX_PATH];
            _snwprintf(szKey, MAX_PATH, L"ITEM%s", item.szValueName);
            szKey[MAX_PATH - 1] = L'\0';
            state = static_cast<DWORD>(ProfileInt(szKey, 0));
            notify.SetDWORD(item.szValueName, *state);
        }
        // Any stored number other than 1 reads as off.
        item.iState = *state == 1 ? 1 : 0;
        // Appended in the order the resource library delivers the entries.
        m_notifyList.AddItem(item.szText, item.iState, item.iStatusNo);
        m_items.push_back(item);
    }
}

// With the tray icon on, selection 1 shows preview 1; with it off, or with selection 3, preview 3
// is shown. The static control only displays the bitmap, and m_abmpPreview keeps owning it.
void CKlvEnvDlg::ShowPreview() {
    const int iPreview = m_bTrayIconEnable && m_iTrayIconSelected < kPreviewNone ? m_iTrayIconSelected : kPreviewNone;
    SendMessageW(Item(IDC_PREVIEW), STM_SETIMAGE, IMAGE_BITMAP,
                 reinterpret_cast<LPARAM>(m_abmpPreview[iPreview].Get()));
}

// Resets the sound box and the notify states to the profile's values; the tray and shared settings
// stay. Reading the boxes first keeps the user's current choices, which the exchange at the end
// writes back. Nothing is stored until OK.
void CKlvEnvDlg::OnDefaultBtn() {
    ExchangeControls(1);
    // A sound that the language section switches off stays off: its box is hidden.
    m_bSoundNotifyEnable = m_bSoundSuppressed ? FALSE : ProfileInt(kSoundNotifyEnable, 0);
    for (int i = 0; i < m_notifyList.GetCount(); ++i) {
        WCHAR szKey[16];
        // The same key format from which CreateNtfyList takes the first value of a status.
        _snwprintf(szKey, 16, L"ITEM%03d", m_notifyList.GetStatusNo(i));
        szKey[15] = L'\0';
        m_notifyList.SetState(i, ProfileInt(szKey, 0) == 1 ? 1 : 0);
    }
    ExchangeControls(0);
}

void CKlvEnvDlg::OnTrayIconCheck() {
    ExchangeControls(1);
    // The list gets the new state before ShowEnabled or ShowDisabled is called.
    m_iconList.SetEnabled(m_bTrayIconEnable);
    m_iconList.SetSelected(m_iTrayIconSelected);
    ShowPreview();
    if (m_bTrayIconEnable)
        m_iconList.ShowEnabled();
    else
        m_iconList.ShowDisabled();
    ExchangeControls(0);
    UpdateWindow(m_hWnd);
}

void CKlvEnvDlg::OnIconItemChanged(const NMLISTVIEW* pChange) {
    // A move of the selection also reports the item that loses it; only the item that gains it
    // counts.
    if (!pChange || !(pChange->uChanged & LVIF_STATE) || !(pChange->uNewState & LVIS_SELECTED)) return;
    ExchangeControls(1);
    LVITEMW item{};
    // The image number of the item, not its position in the list, becomes the stored selection. If
    // the query fails, the previous selection stays.
    item.mask = LVIF_IMAGE;
    item.iItem = pChange->iItem;
    if (SendMessageW(m_iconList.GetWindow(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) {
        m_iTrayIconSelected = item.iImage;
    }
    ShowPreview();
    m_iconList.SetEnabled(m_bTrayIconEnable);
    m_iconList.SetSelected(m_iTrayIconSelected);
    // The frames stand outside the items that the list view repaints itself.
    m_iconList.Refresh();
    ExchangeControls(0);
}

void CKlvEnvDlg::OnOK() {
    CTraceLog log(L"CKlvEnvDlg::OnOK");
    ExchangeControls(1);
    // Settings that could not all be stored end the dialog as a failure, with nothing applied.
    if (!SetToReg()) {
        log.Print(L"settings not stored\n");
        EndDialog(m_hWnd, IDABORT);
        return;
    }
    // Reached only after every setting was stored.
    ApplySharedChange();
    EndDialog(m_hWnd, IDOK);
}

void CKlvEnvDlg::OnDestroy() {
    m_items.clear();
    // The release needs the mapping, so the handle is reset only afterwards. A dialog closing as a
    // duplicate does not release anything in the map.
    if (!m_bClosingAsDuplicate) ReleaseMapPrinter(m_mapping.Get(), m_strPrinter, m_strPort, APPSEL_PREFERENCES, m_hWnd);
    m_mapping.Reset();
    HtmlHelp(nullptr, nullptr, HH_UNINITIALIZE, m_dwHelpCookie);
}
