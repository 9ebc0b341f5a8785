// The section "Install" of a driver's install-data file, parsed for one lookup: its REGPATH
// lines (registry paths) and REGENTER lines (the values an installer would enter there),
// answered as the registry would answer them. Nothing is written to the registry.
#pragma once
#include <windows.h>

#include <memory>
#include <vector>

#include "CLockedList.h"
#include "CRootObject.h"
#include "CWStr.h"

class CIniFileReader;

class CRegPathEntry : public CRootObject {
public:
    CWStr m_strId;
    CWStr m_strKey;  // the path below HKEY_LOCAL_MACHINE
};

class CRegEnterEntry : public CRootObject {
public:
    CWStr m_strPathId;
    CWStr m_strValueName;
    DWORD m_dwType = REG_SZ;  // REG_SZ or REG_DWORD
    CWStr m_strData;
    LONG m_lNumber = 0;
};

class CInstallRegData {
public:
    // Parse the install data of a printer's driver, or of an installed driver by name; TRUE
    // only when both a REGPATH and a REGENTER entry were kept.
    BOOL Load(LPCWSTR lpszPrinter);
    BOOL LoadByDriver(LPCWSTR lpszDriver);
    // Parse install data already read; the driver folder expands DRIVERDIR (REGENTER lines are
    // read only when it is known).
    BOOL LoadFrom(CIniFileReader& reader, LPCWSTR lpszDriverDirectory);

    // The REG_SZ data of the value; empty when absent or of the other type.
    CWStr FindString(LPCWSTR lpszKey, LPCWSTR lpszValueName);
    // The REG_DWORD data of the value; -1 when absent or of the other type.
    LONG FindNumber(LPCWSTR lpszKey, LPCWSTR lpszValueName);

    // DRIVERDIR / SYSTEMDIR expansion of REG_SZ data; empty when it expands to nothing.
    static CWStr ExpandString(const CWStr& strData, LPCWSTR lpszDriverDirectory, LPCWSTR lpszSystemDirectory);
    // Whether a REGENTER line with these operating-system filters is kept on this system.
    static BOOL FiltersMatch(const CWStr& strValue, int nFirstFilterField);

private:
    static std::vector<std::unique_ptr<CRegPathEntry>> ParsePaths(CIniFileReader& reader);
    static std::vector<std::unique_ptr<CRegEnterEntry>> ParseEntries(CIniFileReader& reader,
                                                                     LPCWSTR lpszDriverDirectory);
    const CRegEnterEntry* FindEntry(LPCWSTR lpszKey, LPCWSTR lpszValueName);

    CLockedList<CRegPathEntry> m_paths;
    CLockedList<CRegEnterEntry> m_entries;
};
