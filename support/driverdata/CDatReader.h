// Answers driver-definition lookups (a registry path such as "Software\Zorva\KLV3\Driver\" +
// driver name, and a value name) from the driver's install-data file, found through a
// printer or a driver. Every lookup reads and parses the file again.
#pragma once
#include <windows.h>

#include <span>
#include <vector>

#include "CRootObject.h"
#include "CWStr.h"

// A value of the driver definitions: its registry-style key path and its name.
struct DriverValueName {
    LPCWSTR lpszKey;
    LPCWSTR lpszValueName;
};

class CDatReader : public CRootObject {
public:
    // The REG_SZ data; empty when an argument is empty, the file cannot be read or nothing matches.
    CWStr GetPrivateRegString(LPCWSTR lpszPrinter, LPCWSTR lpszKey, LPCWSTR lpszValueName);
    // The REG_SZ data of several values from one reading of the install data, in the order
    // asked; each is what GetPrivateRegString would give for it.
    std::vector<CWStr> GetPrivateRegStrings(LPCWSTR lpszPrinter, std::span<const DriverValueName> names);
    // The REG_DWORD data; -1 when absent.
    LONG GetPrivateRegNumber(LPCWSTR lpszPrinter, LPCWSTR lpszKey, LPCWSTR lpszValueName);
    CWStr GetPrivateRegStringByDriver(LPCWSTR lpszDriver, LPCWSTR lpszKey, LPCWSTR lpszValueName);
    LONG GetPrivateRegNumberByDriver(LPCWSTR lpszDriver, LPCWSTR lpszKey, LPCWSTR lpszValueName);

    // The printer driver's data file (a bare name joined to the driver folder) and folder, from
    // one question to the spooler; FALSE when the printer's driver is not found.
    static BOOL GetDriverFilesByPrinter(LPCWSTR lpszPrinter, CWStr& strDataFile, CWStr& strDirectory);
    // The printer driver's folder: its driver path up to the last backslash (the whole path
    // when it has none).
    static CWStr GetDriverDirectory(LPCWSTR lpszPrinter);
    // The driver data file; a bare name is joined to the driver folder.
    static CWStr GetDataFilePath(LPCWSTR lpszPrinter);
    // The install-data file named by the data file's "SADatI", in the driver folder.
    static CWStr GetSaDatPath(LPCWSTR lpszPrinter);
    static CWStr GetDriverNameOfPrinter(LPCWSTR lpszPrinter);
    // The data file and folder of an installed driver (name compared exactly); TRUE when
    // either was found.
    static BOOL GetDriverFilesByDriver(LPCWSTR lpszDriver, CWStr& strDataFile, CWStr& strDirectory);
    static CWStr GetSaDatPathByDriver(LPCWSTR lpszDriver);
    // The install-data path for a data file and driver folder.
    static CWStr SaDatPathFor(LPCWSTR lpszDataFile, LPCWSTR lpszDirectory);
};
