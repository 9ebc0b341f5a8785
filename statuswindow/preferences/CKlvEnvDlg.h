// The monitoring preferences of one printer (dialog template 100): which statuses pop up the
// status window, whether a sound plays, whether and with which icon the tray program runs,
// and, where offered, whether printers shared from this computer are monitored. A modal
// dialog; settings are read when it opens and written on OK.
#pragma once
#include <windows.h>

#include <commctrl.h>
#include <htmlhelp.h>

#include <memory>
#include <vector>

#include "CBaseDlg.h"
#include "CModuleOwner.h"
#include "CNotifyListCtrl.h"
#include "CSharedPrinterMonitoring.h"
#include "CTrayIconListCtrl.h"
#include "CWStr.h"
#include "GdiObjects.h"
#include "Owners.h"

class CRegistryKey;

// One entry of the notification list.
struct CNotifyItem {
    int iStatusNo = 0;
    int iState = 0;               // 0 off, 1 on
    WCHAR szValueName[MAX_PATH];  // "%03d" of the status number
    WCHAR szText[MAX_PATH];
};

class CKlvEnvDlg : public CBaseDlg {
public:
    // A row of a context-help table: control id and help id (the layout WinHelp reads).
    struct HelpIdRow {
        DWORD iControl;
        DWORD dwHelpId;
    };

    static constexpr WORD IDD = 100;
    static constexpr int IDC_HELPBTN = 9;
    static constexpr int IDC_NOTIFY_LIST = 200;
    static constexpr int IDC_SOUND_ICON = 201;
    static constexpr int IDC_SOUND = 202;
    static constexpr int IDC_DEFAULT = 203;
    static constexpr int IDC_TRAY_PICTURE = 204;
    static constexpr int IDC_ICON_LIST = 205;
    static constexpr int IDC_TRAY = 206;
    static constexpr int IDC_PREVIEW = 207;
    static constexpr int IDC_SHARED = 208;
    static constexpr int IDC_NOTIFY_GROUP = 220;
    static constexpr int IDC_TRAY_GROUP = 221;
    static constexpr UINT IDS_CAPTION = 1360;
    static constexpr UINT IDS_HELP_MENU = 244;
    static constexpr UINT IDM_HELP_WHATS_THIS = 243;
    static constexpr UINT IDB_NO_ICON = 500;
    static constexpr UINT IDB_FIRST_ICON = 501;
    static constexpr UINT IDI_TRAY = 611;
    static constexpr UINT IDI_SOUND = 612;
    static constexpr DWORD kHelpDialog = 0x3000;

    CKlvEnvDlg();
    ~CKlvEnvDlg() override;
    CKlvEnvDlg(const CKlvEnvDlg&) = delete;
    CKlvEnvDlg& operator=(const CKlvEnvDlg&) = delete;

    // Names given by the creator before Initialize.
    void SetNames(LPCWSTR lpszPrinter, LPCWSTR lpszDriver, LPCWSTR lpszPort, LPCWSTR lpszModelID, LPCWSTR lpszProfile,
                  LPCWSTR lpszResource);

    BOOL IsInitialized() const { return m_bInitialized; }
    BOOL GetTrayIconEnable() const { return m_bTrayIconEnable; }
    virtual BOOL GetFromReg();
    virtual BOOL SetToReg();
    // Loads the resource and bitmap libraries and reads the status service's name.
    virtual void Initialize();
    // 1: controls to members; 0: members to controls.
    virtual void ExchangeControls(int iDirection);
    // 1 after OK, 2 after Cancel or closing, 3 (IDABORT) after an OK whose settings could not all be
    // stored, 0 or -1 when the dialog cannot be created.
    virtual INT_PTR DoModal();
    int Run() override { return static_cast<int>(DoModal()); }
    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    // Subclasses the tray icon list and hands the notification list its window.
    void AttachControls(HWND hWnd) override;

protected:
    // Runs the template from the resource library; -1 when that library is not loaded.
    INT_PTR RunTemplate(WORD wTemplate);
    void OnCommand(WORD wId);
    void OnNotify(const NMHDR* pHeader);

    virtual BOOL OnInitDialog();
    // The context-help table, ended by a zero pair.
    virtual const HelpIdRow* HelpTable() const;
    // The help id of a position outside the listed controls; 0 for none.
    virtual DWORD HelpIdAt(POINT ptScreen) const;

    BOOL OnHelpInfo(const HELPINFO* pInfo);
    void OnContextMenu(HWND hClicked, POINT ptScreen);
    void OnHelpButton();
    void OnOK();
    void OnDefaultBtn();
    void OnTrayIconCheck();
    void OnIconItemChanged(const NMLISTVIEW* pChange);
    void OnDestroy();

    // Shared-printer monitoring (item 208) and the status service.
    void ReadAgentState();
    void InitSharedCheck();
    void OnSharedCheck();
    // On OK: the agent switched and the service brought in line when the box changed.
    void ApplySharedChange();

    void CreateNtfyList();
    void ShowPreview();
    void ShowIcon(int iControl, UINT uIconId);
    HWND Item(int iControl) const { return GetDlgItem(m_hWnd, iControl); }
    BOOL IsChecked(int iControl) const { return SendMessageW(Item(iControl), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    void SetCheck(int iControl, BOOL bCheck) const {
        SendMessageW(Item(iControl), BM_SETCHECK, bCheck ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    // An int of the model's profile section.
    int ProfileInt(LPCWSTR lpszKey, int iDefault) const;
    // A DWORD of the monitoring key: the model's default (written back) when missing, then
    // normalised: values above dwHigh become 0.
    DWORD ReadSetting(CRegistryKey& key, LPCWSTR lpszName, DWORD dwHigh) const;

    // Help.
    BOOL HasChmHelp() const;
    DWORD HelpIdOf(int iControl) const;
    void SetHelpWinType() const;
    BOOL PopUpHelpMenu(POINT ptScreen) const;
    BOOL ShowHelpTopic(HWND hWnd, DWORD dwHelpId) const;
    HWND HtmlHelp(HWND hWnd, LPCWSTR lpszFile, UINT uCommand, DWORD_PTR dwData) const;
    BOOL IsOnButton(POINT ptScreen) const;

    // Names.
    CWStr m_strPrinter, m_strDriver, m_strPort, m_strModelID, m_strProfile, m_strResource;
    CWStr m_strKeyPath;  // the monitoring key below HKEY_CURRENT_USER

    std::vector<CNotifyItem> m_items;
    CWStr m_strHelpFile;
    CBitmap m_abmpPreview[4];  // tray icons 0, 1, 2 and no tray icon
    CModuleOwner m_resource;
    CModuleOwner m_bitmapOwn;  // the bitmap library when it was loaded here
    HMODULE m_hBitmap = nullptr;
    CIconOwner m_trayIcon;   // item 204
    CIconOwner m_soundIcon;  // item 201
    int m_iTrayIconSelected = 0;
    BOOL m_bSmart = FALSE;
    DWORD_PTR m_dwHelpCookie = 0;
    SharedBoxState m_box;  // item 208: shown, its value, the agent's answer when read
    std::unique_ptr<CSharedPrinterMonitoring> m_pShared;
    CWStr m_strServiceName;
    HH_WINTYPE m_helpWinType{};
    BOOL m_bSoundSuppressed = TRUE;
    BOOL m_bInitialized = FALSE;
    CTrayIconListCtrl m_iconList;
    BOOL m_bTrayIconEnable = FALSE;
    BOOL m_bSoundNotifyEnable = FALSE;
    CNotifyListCtrl m_notifyList;
    BOOL m_bClosingAsDuplicate = FALSE;
    DWORD m_dwPlatform = VER_PLATFORM_WIN32_NT;
    CScopedHandle m_mapping;  // the shared printer map while this window holds its slot
};
