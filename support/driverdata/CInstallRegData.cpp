/*
 * Turns the Install section of a driver's install-data file into values that can be looked up by
 * key path and value name. Load and LoadByDriver find the file, and LoadFrom parses its REGPATH
 * lines into paths with ids and its REGENTER lines into values that name a path by id. FindString
 * and FindNumber both search through FindEntry, which joins the two lists on that id. A load that
 * yields no paths or no values leaves both lists empty.
 */
#include "CInstallRegData.h"

#include <cwchar>

#include "CDatReader.h"
#include "CIniFileReader.h"
#include "CTraceLog.h"
#include "OrdinalText.h"

namespace {

constexpr WCHAR kMachineRoot[] = L"HKEY_LOCAL_MACHINE\\";
constexpr WCHAR kDriverDirToken[] = L"DRIVERDIR";
constexpr WCHAR kSystemDirToken[] = L"SYSTEMDIR";
constexpr int kTokenLength = 9;

// Works on a copy, so the caller can test for tokens in any case while the original spelling stays
// available for the result.
CWStr Upper(const CWStr& strText) {
    CWStr upper(strText);
    LPWSTR buffer = upper.GetBuffer(upper.GetLength());
    if (!buffer) return CWStr();
    CharUpperW(buffer);
    upper.ReleaseBuffer();
    return upper;
}

CWStr Field(const CWStr& strValue, int nField) {
    return CIniFileReader::Trim(CIniFileReader::GetCsvField(strValue, nField));
}

OSVERSIONINFOW SystemVersion() {
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExW(&version);
#pragma GCC diagnostic pop
    return version;
}

// Version 5.0 matches WIN2000 but not WIN2KLATER; 5.1 and 10.0 match both.
BOOL FilterMatches(const CWStr& strFilter, const OSVERSIONINFOW& version) {
    bool nt = version.dwPlatformId == VER_PLATFORM_WIN32_NT;
    DWORD major = version.dwMajorVersion, minor = version.dwMinorVersion;
    if (IsSameTextNoCase(strFilter, L"ALL") || IsSameTextNoCase(strFilter, L"BUILD64")) return TRUE;
    if (IsSameTextNoCase(strFilter, L"WIN9X")) return version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
    if (IsSameTextNoCase(strFilter, L"WINNT")) return nt;
    if (IsSameTextNoCase(strFilter, L"WINNT40")) return nt && major == 4;
    // Any NT version from 5.0 upwards counts, not Windows 2000 alone.
    if (IsSameTextNoCase(strFilter, L"WIN2000")) return nt && major >= 5;
    if (IsSameTextNoCase(strFilter, L"WIN2KLATER")) return nt && ((major == 5 && minor >= 1) || major >= 6);
    return FALSE;  // BUILD32 and unknown filters
}

// "0x"/"0X" hexadecimal, else decimal, converted as wcstol does.
LONG ParseNumber(const CWStr& strData) {
    LPCWSTR text = strData;
    // "0x1F" gives 31. The base is fixed, so "010" gives 10 and not an octal 8; text without
    // leading digits gives 0, and a value out of range stops at the limit of LONG.
    if (text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) return wcstol(text + 2, nullptr, 16);
    return wcstol(text, nullptr, 10);
}

}  // namespace

BOOL CInstallRegData::Load(LPCWSTR lpszPrinter) {
    CTraceLog log(L"CInstallRegData::Load");
    // The spooler is asked once for the data file and the folder that the lookup needs. A file
    // that is not found leaves the reader empty, and the lists with it.
    CWStr dataFile, directory;
    CIniFileReader reader;
    if (lpszPrinter && *lpszPrinter && CDatReader::GetDriverFilesByPrinter(lpszPrinter, dataFile, directory)) {
        reader.Load(CDatReader::SaDatPathFor(dataFile, directory));
    }
    // Called even when no driver was found, so that the values of an earlier load are cleared.
    return LoadFrom(reader, directory);
}

BOOL CInstallRegData::LoadByDriver(LPCWSTR lpszDriver) {
    CTraceLog log(L"CInstallRegData::LoadByDriver");
    CWStr dataFile, directory;
    CIniFileReader reader;
    if (lpszDriver && *lpszDriver && CDatReader::GetDriverFilesByDriver(lpszDriver, dataFile, directory)) {
        reader.Load(CDatReader::SaDatPathFor(dataFile, directory));
    }
    return LoadFrom(reader, directory);
}

// The lines are parsed into lists of this call, which replace the shared lists at the end under
// one hold of each lock: a kernel lock per line would cost more than the parse itself.
BOOL CInstallRegData::LoadFrom(CIniFileReader& reader, LPCWSTR lpszDriverDirectory) {
    std::vector<std::unique_ptr<CRegPathEntry>> paths = ParsePaths(reader);
    std::vector<std::unique_ptr<CRegEnterEntry>> entries;
    // Without a driver folder DRIVERDIR has no meaning, so no values are parsed and the load as a
    // whole fails.
    if (!paths.empty() && lpszDriverDirectory && *lpszDriverDirectory)
        entries = ParseEntries(reader, lpszDriverDirectory);
    const BOOL bLoaded = !paths.empty() && !entries.empty();
    if (!bLoaded) {
        paths.clear();
        entries.clear();
    }
    m_paths.ReplaceAll(std::move(paths));
    m_entries.ReplaceAll(std::move(entries));
    return bLoaded;
}

std::vector<std::unique_ptr<CRegPathEntry>> CInstallRegData::ParsePaths(CIniFileReader& reader) {
    std::vector<std::unique_ptr<CRegPathEntry>> paths;
    if (!reader.FindSection(L"Install")) return paths;
    CWStr value;
    // The key repeats within the section, and each call moves on to its next line until none is
    // left.
    while (reader.FindKey(L"REGPATH", value)) {
        auto entry = std::make_unique<CRegPathEntry>();
        entry->m_strId = Field(value, 0);
        CWStr path = CIniFileReader::Unquote(Field(value, 1));
        // The root is matched with case and may stand anywhere in the text; what comes before it
        // is dropped.
        LPCWSTR root = wcsstr(path, kMachineRoot);
        if (entry->m_strId.IsEmpty() || !root) continue;
        // The array size counts the NUL, hence the minus 1: 20 less 1 skips the 19 characters of
        // the root, and "HKEY_LOCAL_MACHINE\Software\X" becomes "Software\X".
        entry->m_strKey = root + (sizeof kMachineRoot / sizeof(WCHAR) - 1);
        if (entry->m_strKey.IsEmpty()) continue;
        paths.push_back(std::move(entry));
    }
    return paths;
}

std::vector<std::unique_ptr<CRegEnterEntry>> CInstallRegData::ParseEntries(CIniFileReader& reader,
                                                                           LPCWSTR lpszDriverDirectory) {
    std::vector<std::unique_ptr<CRegEnterEntry>> entries;
    // ParsePaths has read through the section, so it is looked up again before its lines are
    // searched for another key.
    if (!reader.FindSection(L"Install")) return entries;
    WCHAR systemDirectory[MAX_PATH] = {};
    UINT length = GetSystemDirectoryW(systemDirectory, MAX_PATH);
    // The call returns 0 on failure and the size needed when the buffer is too small. An empty
    // folder makes SYSTEMDIR values expand to nothing, and they are then skipped.
    if (length == 0 || length >= MAX_PATH) systemDirectory[0] = L'\0';
    CWStr value;
    while (reader.FindKey(L"REGENTER", value)) {
        auto entry = std::make_unique<CRegEnterEntry>();
        entry->m_strPathId = Field(value, 0);
        entry->m_strValueName = CIniFileReader::Unquote(Field(value, 1));
        CWStr data = Field(value, 2);
        // Fields 0 to 2 are path id, value name and data; the system filters start at field 3.
        if (entry->m_strValueName.IsEmpty() || data.IsEmpty() || !FiltersMatch(value, 3)) continue;
        CWStr upper = Upper(data);
        bool quoted = data.GetLength() >= 2 && data.GetAt(0) == L'"' && data.GetAt(data.GetLength() - 1) == L'"';
        // The form of the data decides the type: "5" in quotes is a string, a bare 5 is a number,
        // and anything holding a folder token is a string.
        if (wcsstr(upper, kDriverDirToken) || wcsstr(upper, kSystemDirToken) || quoted) {
            entry->m_dwType = REG_SZ;
            entry->m_strData = ExpandString(data, lpszDriverDirectory, systemDirectory);
            if (entry->m_strData.IsEmpty()) continue;
        } else {
            entry->m_dwType = REG_DWORD;
            entry->m_lNumber = ParseNumber(data);
        }
        // A line for the same path and value right after another replaces it.
        if (!entries.empty() && IsSameText(entries.back()->m_strPathId, entry->m_strPathId) &&
            IsSameText(entries.back()->m_strValueName, entry->m_strValueName)) {
            // Only the line directly before is replaced, and only by a line whose filters matched.
            // On version 5.1 a WIN2000 line followed by a WIN2KLATER line for the same value
            // leaves the second. Duplicates further apart both stay, and the lookup takes the
            // first.
            entries.pop_back();
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

BOOL CInstallRegData::FiltersMatch(const CWStr& strValue, int nFirstFilterField) {
    OSVERSIONINFOW version = SystemVersion();
    for (int field = nFirstFilterField;; ++field) {
        CWStr filter = Field(strValue, field);
        // An empty field ends the list. At the first filter position it means there are no
        // filters; later it means that none of those given matched.
        if (filter.IsEmpty()) return field == nFirstFilterField;  // no filters: kept
        if (FilterMatches(filter, version)) return TRUE;
    }
}

CWStr CInstallRegData::ExpandString(const CWStr& strData, LPCWSTR lpszDriverDirectory, LPCWSTR lpszSystemDirectory) {
    CWStr upper = Upper(strData);
    if (IsSameText(upper, kDriverDirToken)) return CWStr(lpszDriverDirectory);
    if (IsSameText(upper, kSystemDirToken)) return CWStr(lpszSystemDirectory);
    LPCWSTR token = wcsstr(strData, kDriverDirToken);
    LPCWSTR base = lpszDriverDirectory;
    if (!token) {
        token = wcsstr(strData, kSystemDirToken);
        base = lpszSystemDirectory;
    }
    if (!token) return CIniFileReader::Unquote(strData);
    // With folder "C:\drv", DRIVERDIR+"\x.dll" skips the 9 token letters and the plus sign,
    // unquotes the rest and gives "C:\drv\x.dll".
    LPCWSTR rest = token + kTokenLength;
    // The plus sign must follow the token directly; otherwise the result is empty and ParseEntries
    // drops the line.
    if (*rest != L'+') return CWStr();
    CWStr tail = CIniFileReader::Trim(CIniFileReader::Unquote(rest + 1));
    if (tail.IsEmpty() || !base || !*base) return CWStr();
    CWStr expanded;
    // No separator is added, so the tail has to bring its own backslash.
    expanded.Format(L"%s%s", base, static_cast<LPCWSTR>(tail));
    return expanded;
}

// The result points into m_entries and must not be kept across another load, which replaces the
// list.
const CRegEnterEntry* CInstallRegData::FindEntry(LPCWSTR lpszKey, LPCWSTR lpszValueName) {
    if (!lpszKey || !lpszValueName) return nullptr;
    // Only the first path with this key is used; the id of a later REGPATH line for the same key
    // is not tried.
    const CRegPathEntry* path =
        m_paths.FindFirst([&](const CRegPathEntry& entry) { return IsSameTextNoCase(entry.m_strKey, lpszKey); });
    if (!path) return nullptr;
    return m_entries.FindFirst([&](const CRegEnterEntry& entry) {
        return IsSameTextNoCase(entry.m_strPathId, path->m_strId) &&
               IsSameTextNoCase(entry.m_strValueName, lpszValueName);
    });
}

CWStr CInstallRegData::FindString(LPCWSTR lpszKey, LPCWSTR lpszValueName) {
    const CRegEnterEntry* entry = FindEntry(lpszKey, lpszValueName);
    // A number found under this name gives the same empty answer as a missing value.
    return entry && entry->m_dwType == REG_SZ ? entry->m_strData : CWStr();
}

LONG CInstallRegData::FindNumber(LPCWSTR lpszKey, LPCWSTR lpszValueName) {
    const CRegEnterEntry* entry = FindEntry(lpszKey, lpszValueName);
    // A string value also gives -1, and a stored -1 cannot be told from a missing value.
    return entry && entry->m_dwType == REG_DWORD ? entry->m_lNumber : -1;
}
