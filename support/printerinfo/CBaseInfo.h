// The library's printer information: the names of the one printer that the process serves
// and every path the rest of the library needs. Most exports refill it first.
#pragma once
#include <windows.h>

#include "CWStr.h"
#include "Owners.h"

class CBaseInfo {
public:
    CBaseInfo() = default;
    // Closes the shared-map handle when one is held and switches the driver registry off.
    virtual ~CBaseInfo();
    CBaseInfo(const CBaseInfo&) = delete;
    CBaseInfo& operator=(const CBaseInfo&) = delete;

    // Refills the information for a printer: -1 invalid (a name is missing or the driver
    // registry cannot be bound), 0 partial (no profile or resource library), 1 complete.
    // A printer without a monitoring key gets one (pfCreated, may be null, tells).
    int SetPrinterInformation(LPCWSTR lpszPrinterName, LPCWSTR lpszDriverName, LPCWSTR lpszPortName,
                              LPCWSTR lpszModelID, LPCWSTR lpszDatFileName, LPCWSTR lpszResourceName, BOOL* pfCreated);
    int IsEnablePrnInfo() const { return m_iEnablePrnInfo; }

    // The shared printer map's handle, kept by the status window and the preferences.
    HANDLE GetMapHandle() const { return m_mapFile.Get(); }
    void SetMapHandle(HANDLE hMapFile) { m_mapFile.Reset(hMapFile); }
    void CloseMapHandle() { m_mapFile.Close(); }

    CWStr PrinterName;
    CWStr DriverName;
    CWStr PortName;
    CWStr ModelID;
    CWStr ProfileName;
    CWStr ResourceName;
    CWStr BmpResName;
    CWStr CurrentUserKey;
    CWStr InstallPath;
    CWStr KlvDriverKey;
    CWStr UtilityDllName;

private:
    CScopedHandle m_mapFile;
    int m_iEnablePrnInfo = -1;
};
