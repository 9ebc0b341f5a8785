// The spooler's description of a printer's driver (GetPrinterDriverW) or of an installed
// driver found by name (EnumPrinterDriversW), and the folder and file rules built on it.
#pragma once
#include <windows.h>
#include <winspool.h>

#include <vector>

#include "CWStr.h"

class CPrinterDriverInfo {
public:
    // The driver of a printer, level 2 or 3.
    BOOL LoadByPrinter(LPCWSTR lpszPrinter, DWORD dwLevel = 3);
    // The first installed driver of the local machine whose name equals lpszDriver (level 2 or 3);
    // bMatchCase FALSE compares without regard to case.
    BOOL LoadByDriver(LPCWSTR lpszDriver, BOOL bMatchCase, DWORD dwLevel = 3);

    BOOL IsLoaded() const { return m_pInfo != nullptr; }
    CWStr DriverName() const;
    CWStr DriverPath() const;
    CWStr DataFile() const;
    // The help file; level 3 only.
    CWStr HelpFile() const;

private:
    std::vector<BYTE> m_buffer;
    const DRIVER_INFO_3W* m_pInfo = nullptr;
    DWORD m_dwLevel = 0;
};

// The path up to its last backslash (without it); empty when there is none.
CWStr DirectoryOfPath(LPCWSTR lpszPath);
// A file name without a backslash joined to the folder with "%s\%s"; a path that holds a
// backslash, or any name when the folder is empty, is returned unchanged.
CWStr JoinFolderFile(LPCWSTR lpszFolder, LPCWSTR lpszFile);
