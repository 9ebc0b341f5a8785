/*
 * Looks up a driver's private installation values and the paths of its files, starting from a
 * printer's name or a driver's name. Value lookups check their arguments, load a CInstallRegData
 * and search it. File lookups load a CPrinterDriverInfo and take the folder and the data file from
 * it; SaDatPathFor turns these into the last path. The loaded data lives in local objects, so
 * nothing is reused from one call to the next.
 */
#include "CDatReader.h"

#include "CInstallRegData.h"
#include "CTraceLog.h"
#include "DriverDataFile.h"
#include "PrinterDriverInfo.h"

namespace {

constexpr DWORD kSaDatNameMax = 64;

bool AnyEmpty(LPCWSTR a, LPCWSTR b, LPCWSTR c) { return !a || !*a || !b || !*b || !c || !*c; }

// The folder of the driver file; the driver path itself when it holds no folder.
CWStr DriverFolder(const CPrinterDriverInfo& info) {
    CWStr driverPath = info.DriverPath();
    CWStr directory = DirectoryOfPath(driverPath);
    return directory.IsEmpty() ? driverPath : directory;
}

}  // namespace

// An empty result can mean a missing argument or a failed load as well as whatever FindString
// returns for the value.
CWStr CDatReader::GetPrivateRegString(LPCWSTR lpszPrinter, LPCWSTR lpszKey, LPCWSTR lpszValueName) {
    CTraceLog log(L"CDatReader::GetPrivateRegString");
    if (AnyEmpty(lpszPrinter, lpszKey, lpszValueName)) return CWStr();
    CInstallRegData data;
    if (!data.Load(lpszPrinter)) return CWStr();
    CWStr value = data.FindString(lpszKey, lpszValueName);
    log.Print(L"%s = %s\n", lpszValueName, static_cast<LPCWSTR>(value));
    return value;
}

// Loads the printer's data once for all the names. The result has as many entries as names, in the
// same order; when the load fails they are all empty.
std::vector<CWStr> CDatReader::GetPrivateRegStrings(LPCWSTR lpszPrinter, std::span<const DriverValueName> names) {
    CTraceLog log(L"CDatReader::GetPrivateRegStrings");
    std::vector<CWStr> values(names.size());
    if (!lpszPrinter || !*lpszPrinter) return values;
    CInstallRegData data;
    if (!data.Load(lpszPrinter)) return values;
    for (size_t i = 0; i < names.size(); ++i) {
        // An incomplete name leaves its entry empty, so the later ones keep their index.
        if (AnyEmpty(lpszPrinter, names[i].lpszKey, names[i].lpszValueName)) continue;
        values[i] = data.FindString(names[i].lpszKey, names[i].lpszValueName);
        log.Print(L"%s = %s\n", names[i].lpszValueName, static_cast<LPCWSTR>(values[i]));
    }
    return values;
}

LONG CDatReader::GetPrivateRegNumber(LPCWSTR lpszPrinter, LPCWSTR lpszKey, LPCWSTR lpszValueName) {
    CTraceLog log(L"CDatReader::GetPrivateRegNumber");
    // Here -1 stands for failure, both for a missing argument and for data that cannot be loaded.
    if (AnyEmpty(lpszPrinter, lpszKey, lpszValueName)) return -1;
    CInstallRegData data;
    if (!data.Load(lpszPrinter)) return -1;
    LONG value = data.FindNumber(lpszKey, lpszValueName);
    log.Print(L"%s = %ld\n", lpszValueName, value);
    return value;
}

CWStr CDatReader::GetPrivateRegStringByDriver(LPCWSTR lpszDriver, LPCWSTR lpszKey, LPCWSTR lpszValueName) {
    CTraceLog log(L"CDatReader::GetPrivateRegStringByDriver");
    if (AnyEmpty(lpszDriver, lpszKey, lpszValueName)) return CWStr();
    CInstallRegData data;
    if (!data.LoadByDriver(lpszDriver)) return CWStr();
    return data.FindString(lpszKey, lpszValueName);
}

// Like GetPrivateRegNumber, with the data loaded by the driver's name, so no printer is needed.
LONG CDatReader::GetPrivateRegNumberByDriver(LPCWSTR lpszDriver, LPCWSTR lpszKey, LPCWSTR lpszValueName) {
    CTraceLog log(L"CDatReader::GetPrivateRegNumberByDriver");
    if (AnyEmpty(lpszDriver, lpszKey, lpszValueName)) return -1;
    CInstallRegData data;
    if (!data.LoadByDriver(lpszDriver)) return -1;
    return data.FindNumber(lpszKey, lpszValueName);
}

// FALSE means that the driver's information could not be loaded. TRUE does not promise a data
// file: strDataFile stays empty when the driver names none, so callers have to test it.
BOOL CDatReader::GetDriverFilesByPrinter(LPCWSTR lpszPrinter, CWStr& strDataFile, CWStr& strDirectory) {
    strDataFile.Empty();
    strDirectory.Empty();
    CPrinterDriverInfo info;
    if (!info.LoadByPrinter(lpszPrinter, 3)) return FALSE;
    strDirectory = DriverFolder(info);
    CWStr dataFile = info.DataFile();
    if (!dataFile.IsEmpty()) strDataFile = JoinFolderFile(strDirectory, dataFile);
    return TRUE;
}

CWStr CDatReader::GetDriverDirectory(LPCWSTR lpszPrinter) {
    CWStr dataFile, directory;
    // The result can be ignored, because both strings are emptied before anything can fail.
    GetDriverFilesByPrinter(lpszPrinter, dataFile, directory);
    return directory;
}

CWStr CDatReader::GetDataFilePath(LPCWSTR lpszPrinter) {
    CWStr dataFile, directory;
    GetDriverFilesByPrinter(lpszPrinter, dataFile, directory);
    return dataFile;
}

CWStr CDatReader::SaDatPathFor(LPCWSTR lpszDataFile, LPCWSTR lpszDirectory) {
    // The file's name is itself a value in the driver's data file. With the folder C:\drv and the
    // name a.dat the path becomes C:\drv\a.dat; whether that file exists is not tested.
    CWStr name = ReadDriverDataValue(lpszDataFile, L"SADatI", kSaDatNameMax);
    // Without the driver folder the file is not looked for (never in the current folder).
    if (name.IsEmpty() || !lpszDirectory || !*lpszDirectory) return CWStr();
    CWStr path;
    path.Format(L"%s\\%s", lpszDirectory, static_cast<LPCWSTR>(name));
    return path;
}

CWStr CDatReader::GetSaDatPath(LPCWSTR lpszPrinter) {
    CWStr dataFile, directory;
    if (!GetDriverFilesByPrinter(lpszPrinter, dataFile, directory)) return CWStr();
    return SaDatPathFor(dataFile, directory);
}

CWStr CDatReader::GetDriverNameOfPrinter(LPCWSTR lpszPrinter) {
    CPrinterDriverInfo info;
    return info.LoadByPrinter(lpszPrinter, 3) ? info.DriverName() : CWStr();
}

// Differs from GetDriverFilesByPrinter in two ways: a driver path without a folder does not stand
// in for the folder, and the answer is also FALSE when both strings end up empty.
BOOL CDatReader::GetDriverFilesByDriver(LPCWSTR lpszDriver, CWStr& strDataFile, CWStr& strDirectory) {
    strDataFile.Empty();
    strDirectory.Empty();
    CPrinterDriverInfo info;
    if (!info.LoadByDriver(lpszDriver, TRUE, 3)) return FALSE;
    strDirectory = DirectoryOfPath(info.DriverPath());
    strDataFile = JoinFolderFile(strDirectory, info.DataFile());
    return !strDataFile.IsEmpty() || !strDirectory.IsEmpty();
}

CWStr CDatReader::GetSaDatPathByDriver(LPCWSTR lpszDriver) {
    CWStr dataFile, directory;
    // TRUE may come with just one of the two strings filled; SaDatPathFor returns an empty path
    // when the folder is missing.
    if (!GetDriverFilesByDriver(lpszDriver, dataFile, directory)) return CWStr();
    return SaDatPathFor(dataFile, directory);
}
