// Finds, for one printer or driver, the driver folder, the driver data file and the path of
// the driver's registry library; the printer's answers are kept for the object's lifetime.
#pragma once
#include <windows.h>

#include "CWStr.h"

class CDriverPathCache {
public:
    // The printer driver's folder (its driver path before the last backslash); empty on failure.
    CWStr GetDriverDirectory(LPCWSTR lpszPrinter);
    // The driver data file; a bare name is joined to the driver folder.
    CWStr GetDataFile(LPCWSTR lpszPrinter);
    // The registry library of the printer's driver; empty for an empty printer name.
    CWStr GetRegistryDllPath(LPCWSTR lpszPrinter);
    // The registry library of an installed driver (name compared without regard to case);
    // "drvinfo1.DLL" alone when no installed driver matches.
    CWStr GetRegistryDllPathByDriver(LPCWSTR lpszDriver);

private:
    BOOL LoadPrinter(LPCWSTR lpszPrinter);
    static CWStr RegistryDllPathFor(const CWStr& strDirectory, const CWStr& strDataFile);

    CWStr m_strPrinter;
    BOOL m_bLoaded = FALSE;
    CWStr m_strDriverDirectory;
    CWStr m_strDataFile;
    CWStr m_strRegistryDll;
};
