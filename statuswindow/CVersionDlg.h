// The version dialog (template 104): the versions of the printer driver, the launcher, this
// library, the bidirectional library and its receive module for the printer of the printer
// information. Runs modeless with a loop of its own over its owner.
#pragma once
#include <windows.h>

#include "CBaseDlg.h"
#include "CWStr.h"

class CRegistryKey;

class CVersionDlg : public CBaseDlg {
public:
    static constexpr WORD IDD = 104;
    static constexpr int IDC_DRIVER = 289;
    static constexpr int IDC_LAUNCHER = 290;
    static constexpr int IDC_LIBRARY = 291;
    static constexpr int IDC_TQAPI = 292;
    static constexpr int IDC_RECEIVE = 293;
    static constexpr int IDC_NO_ENVINFO_1 = 294;  // shown for a first-generation library without TQGetEnvInfo
    static constexpr int IDC_NO_ENVINFO_2 = 295;
    static constexpr int IDC_TQAPI_LABEL = 296;
    static constexpr int IDC_RECEIVE_LABEL = 297;

    explicit CVersionDlg(HWND hParent = nullptr);

    // Runs the dialog until OK (1) or closing (2); -1 when it cannot be run.
    int Run() override { return RunModeless(); }
    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    // Fills and shows the dialog; TRUE.
    BOOL FillVersions();

private:
    void FillTqApiVersion(const CWStr& strFile);
    void FillReceiveVersion(const CWStr& strFile);
    // Whether the bidirectional library's line is shown at all; sets m_bShowWithoutBase.
    bool ShowsTqApiVersion(DWORD dwGeneration, const CWStr& strFile);
    CWStr TqApiVersionText(const CRegistryKey& info, DWORD dwGeneration, const CWStr& strFile,
                           const CWStr& strBase) const;
    void SetVersion(int iItem, LPCWSTR lpszVersion);
    void SetFileVersion(int iItem, LPCWSTR lpszPath);
    void Hide(int iItem);

    CWStr m_strDriverKey;    // HKLM key of the driver definitions, read directly
    CWStr m_strNetworkName;  // ADDNETWORK_NAME
    BOOL m_bShowWithoutBase = FALSE;
};
