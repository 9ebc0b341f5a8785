// The driver-settings library zvset64.dll of the install folder. Of it the system uses only
// the help-file lookup, which works without the library.
#pragma once
#include <windows.h>

#include "CModuleOwner.h"
#include "CRootObject.h"
#include "CWStr.h"

class CDrvSettingDll : public CRootObject {
public:
    CDrvSettingDll(LPCWSTR lpszDriver, LPCWSTR lpszModel, LPCWSTR lpszPrinter, LPCWSTR lpszName);
    ~CDrvSettingDll() override;
    CDrvSettingDll(const CDrvSettingDll&) = delete;
    CDrvSettingDll& operator=(const CDrvSettingDll&) = delete;

    // Binds the twelve procedures; FALSE, with none bound, when one is missing.
    BOOL LoadFunctions();
    // ZVDM_Close of a held settings handle (its result); 1 without a handle; 0 when the
    // procedure is missing.
    int Close();
    BOOL IsEnabled() const { return m_bEnabled; }
    // The printer's help file: the profile's per-language key of the driver data file, in the
    // install folder; else the spooler's help file of the driver; else empty.
    CWStr GetHelpFile(LPCWSTR lpszProfile);

private:
    enum Proc {
        OpenW,
        GetDriverInfo,
        GetCommandLevel,
        GetRange,
        GetData,
        SetData,
        CreateDC,
        ResetDC,
        DeleteDC,
        GetDevMode,
        UpdateDevMode,
        ZvClose,
        ProcCount
    };
    using PFN_ZVDM_CLOSE = int(WINAPI*)(HANDLE);
    using PFN_ZVDM_DELETEDC = int(WINAPI*)(HANDLE, HDC);

    CWStr m_strDriver, m_strModel, m_strPrinter, m_strName;
    CModuleOwner m_module;
    FARPROC m_aProcs[ProcCount] = {};
    HANDLE m_hSettings = nullptr;  // no operation of the system opens one
    HDC m_hDC = nullptr;           // no operation of the system creates one
    BOOL m_bEnabled = FALSE;
};
