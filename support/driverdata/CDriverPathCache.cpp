/*
 * Works out the driver folder, the driver data file and the registry library path from the
 * spooler's answer for a driver. The printer getters go through LoadPrinter, which keeps the last
 * printer's answers in the members and asks again when the name changes or the previous query
 * failed. The lookup by driver name bypasses those members and queries on each call.
 */
#include "CDriverPathCache.h"

#include "DriverDataFile.h"
#include "PrinterDriverInfo.h"

namespace {

constexpr WCHAR kDefaultRegistryDll[] = L"drvinfo1.DLL";
constexpr DWORD kRegistryDllNameMax = 64;

}  // namespace

BOOL CDriverPathCache::LoadPrinter(LPCWSTR lpszPrinter) {
    if (!lpszPrinter || !*lpszPrinter) return FALSE;
    // The comparison is case-sensitive, so the same printer spelled in another case is simply
    // loaded again.
    if (m_bLoaded && lstrcmpW(m_strPrinter, lpszPrinter) == 0) return TRUE;
    // The old answers are dropped before the query, so a failure cannot leave one printer's name
    // beside another's paths.
    m_bLoaded = FALSE;
    m_strPrinter = lpszPrinter;
    m_strDriverDirectory.Empty();
    m_strDataFile.Empty();
    m_strRegistryDll.Empty();
    CPrinterDriverInfo info;
    if (!info.LoadByPrinter(lpszPrinter, 3)) return FALSE;
    m_strDriverDirectory = DirectoryOfPath(info.DriverPath());
    CWStr dataFile = info.DataFile();
    if (dataFile.GetLength() > 0) m_strDataFile = JoinFolderFile(m_strDriverDirectory, dataFile);
    m_bLoaded = TRUE;
    return TRUE;
}

CWStr CDriverPathCache::GetDriverDirectory(LPCWSTR lpszPrinter) {
    return LoadPrinter(lpszPrinter) ? m_strDriverDirectory : CWStr();
}

CWStr CDriverPathCache::GetDataFile(LPCWSTR lpszPrinter) { return LoadPrinter(lpszPrinter) ? m_strDataFile : CWStr(); }

CWStr CDriverPathCache::GetRegistryDllPath(LPCWSTR lpszPrinter) {
    if (!lpszPrinter || !*lpszPrinter) return CWStr();
    if (!LoadPrinter(lpszPrinter)) return CWStr(kDefaultRegistryDll);
    // Worked out on first request, because it reads the data file; an empty result counts as not
    // yet known and is tried again.
    if (m_strRegistryDll.GetLength() == 0) m_strRegistryDll = RegistryDllPathFor(m_strDriverDirectory, m_strDataFile);
    return m_strRegistryDll;
}

CWStr CDriverPathCache::GetRegistryDllPathByDriver(LPCWSTR lpszDriver) {
    if (!lpszDriver || !*lpszDriver) return CWStr();
    CPrinterDriverInfo info;
    if (!info.LoadByDriver(lpszDriver, FALSE, 2)) return CWStr(kDefaultRegistryDll);
    CWStr directory = DirectoryOfPath(info.DriverPath());
    CWStr dataFile = info.DataFile();
    if (dataFile.GetLength() > 0) dataFile = JoinFolderFile(directory, dataFile);
    return RegistryDllPathFor(directory, dataFile);
}

CWStr CDriverPathCache::RegistryDllPathFor(const CWStr& strDirectory, const CWStr& strDataFile) {
    CWStr name = ReadDriverDataValue(strDataFile, L"ZVDRVINFO0164", kRegistryDllNameMax);
    if (name.GetLength() == 0)
        name = kDefaultRegistryDll;
    else if (strDirectory.GetLength() == 0 && name.GetLength() < 2)
        return CWStr();
    if (strDirectory.GetLength() == 0) return name;
    CWStr path;
    // Folder "C:\drv" and name "a.dll" give "C:\drv\a.dll"; without a folder the name was returned
    // bare above.
    path.Format(L"%s\\%s", static_cast<LPCWSTR>(strDirectory), static_cast<LPCWSTR>(name));
    return path;
}
