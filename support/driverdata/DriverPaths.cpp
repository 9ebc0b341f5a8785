/*
 * Turns a driver, model and printer into the paths of the driver's files, and reads a few related
 * settings. Most lookups start from the driver's definition key in the install data: its
 * InstallPath gives the folder, the profile found next has a section per model, and that section
 * names files inside the folder. The path functions empty the caller's buffer before looking and
 * return 0 when there is no answer. ResolveDriverFilePath and LoadDriverLibrary work the other way
 * round, starting from a path that is already known.
 */
#include "DriverPaths.h"

#include <winspool.h>
#include <strsafe.h>

#include <cwchar>
#include <string_view>

#include "CDatReader.h"
#include "CLmwModule.h"
#include "CPrinterHandle.h"
#include "CTraceLog.h"
#include "DebugLog.h"
#include "DriverDataFile.h"
#include "LanguageSection.h"
#include "SafeLibraryLoad.h"
#include "SupportHost.h"

namespace {

constexpr WCHAR kDriverKeyPrefix[] = L"Software\\Zorva\\KLV3\\Driver\\";
constexpr WCHAR kProfileKey[] = L"Software\\Zorva\\KLV3\\Profile";

bool IsEmptyText(LPCWSTR lpsz) { return !lpsz || !*lpsz; }

// Empties the out buffer and tells whether the common arguments are usable.
bool BeginPath(LPWSTR lpszOut, DWORD cchOut, LPCWSTR lpszDriver, LPCWSTR lpszModel) {
    // The buffer is emptied before the names are checked, so a caller that passes an empty driver
    // or model still gets a terminated, empty text.
    if (!lpszOut || cchOut == 0) return false;
    lpszOut[0] = L'\0';
    return !IsEmptyText(lpszDriver) && !IsEmptyText(lpszModel);
}

// A text of the install data under the key, through the printer when one is given, else
// through the driver.
CWStr InstallDataString(LPCWSTR lpszKey, LPCWSTR lpszValueName, LPCWSTR lpszDriver, LPCWSTR lpszPrinter) {
    // The reader lives for this one lookup, so nothing parsed is kept between calls.
    CDatReader reader;
    return IsEmptyText(lpszPrinter) ? reader.GetPrivateRegStringByDriver(lpszDriver, lpszKey, lpszValueName)
                                    : reader.GetPrivateRegString(lpszPrinter, lpszKey, lpszValueName);
}

// The install path directly followed by a file name; without the install folder there is no
// known place for the file.
int InstallFolderFile(LPCWSTR lpszName, LPWSTR lpszOut, DWORD cchOut, LPCWSTR lpszDriver, LPCWSTR lpszModel,
                      LPCWSTR lpszPrinter) {
    WCHAR installPath[MAX_PATH];
    if (IsEmptyText(lpszName) || !GetInstallPath(installPath, MAX_PATH, lpszDriver, lpszModel, lpszPrinter)) return 0;
    CWStr path;
    // No separator is added, because GetInstallPath ends its answer in a backslash.
    path.Format(L"%s%s", installPath, lpszName);
    return CopyToBuffer(lpszOut, cchOut, path);
}

// The install path directly followed by a key of the profile's model section.
int ProfileModelFile(LPCWSTR lpszKey, LPWSTR lpszOut, DWORD cchOut, LPCWSTR lpszDriver, LPCWSTR lpszModel,
                     LPCWSTR lpszPrinter) {
    if (!BeginPath(lpszOut, cchOut, lpszDriver, lpszModel)) return 0;
    WCHAR profile[MAX_PATH];
    if (!GetProfilePath(profile, MAX_PATH, lpszDriver, lpszModel, lpszPrinter)) return 0;
    // The model name is the section name here. An absent key gives an empty name, which
    // InstallFolderFile turns into 0.
    CWStr name = ReadIniValue(profile, lpszModel, lpszKey, MAX_PATH);
    return InstallFolderFile(name, lpszOut, cchOut, lpszDriver, lpszModel, lpszPrinter);
}

BOOL LmwResourcePath(LPWSTR lpszOut, DWORD cchOut, LPCWSTR lpszDriver, LPCWSTR lpszModel, LPCWSTR lpszPrinter) {
    // The module is uninitialised and freed on every return from here, so its answer is taken into
    // a local buffer and copied out while it is still loaded.
    CLmwModule lmw;
    WCHAR path[MAX_PATH] = {};
    if (!lmw.Init(lpszPrinter, lpszDriver, lpszModel) ||
        !lmw.GetLibraryPath(kDriverInfoSection, L"KLV3UIRESModuleI", path, MAX_PATH)) {
        return FALSE;
    }
    // Only a full path to an existing file is taken.
    return IsFullPath(path) && IsFileExist(path) && CopyToBuffer(lpszOut, cchOut, path);
}

// A step of the path made only of dots and blanks, other than ".": ".." goes up a folder, and
// what the others mean depends on the system (Wine's GetFullPathNameW leaves "..." as an unfolded
// "..", which a check of the folded path's start passes, and opening the path goes up for it).
bool HasDotsOnlyStep(LPCWSTR lpszPath) {
    // Cuts the path at either kind of slash and tests each step. "res\..\a.dll" and
    // "res\...\a.dll" give true; "res\.\a.dll" and "v1..2\a.dll" give false. Empty steps from
    // doubled or trailing slashes are passed over.
    for (std::wstring_view rest = lpszPath;;) {
        const size_t end = rest.find_first_of(L"\\/");
        const std::wstring_view step = rest.substr(0, end);
        if (!step.empty() && step != L"." && step.find_first_not_of(L". ") == std::wstring_view::npos) return true;
        if (end == std::wstring_view::npos) return false;
        rest.remove_prefix(end + 1);
    }
}

}  // namespace

CWStr GetDriverDefinitionKey(LPCWSTR lpszDriver) {
    if (IsEmptyText(lpszDriver)) return CWStr();
    CWStr key;
    key.Format(L"%s%s", kDriverKeyPrefix, lpszDriver);
    // The prefix has 27 characters, so a driver name of up to 232 fits; a longer one gives an
    // empty key, which callers take as having no definition.
    return key.GetLength() < MAX_PATH ? key : CWStr();
}

CWStr GetDriverDefinition(LPCWSTR lpszValueName, LPCWSTR lpszDriver, LPCWSTR lpszPrinter) {
    CWStr key = GetDriverDefinitionKey(lpszDriver);
    return key.IsEmpty() ? CWStr() : InstallDataString(key, lpszValueName, lpszDriver, lpszPrinter);
}

int GetDriverRegString(LPWSTR lpszOut, DWORD cchOut, LPCWSTR lpszValueName, LPCWSTR lpszDriver, LPCWSTR lpszModel,
                       LPCWSTR lpszPrinter) {
    if (!BeginPath(lpszOut, cchOut, lpszDriver, lpszModel) || IsEmptyText(lpszValueName)) return 0;
    CWStr value = GetDriverDefinition(lpszValueName, lpszDriver, lpszPrinter);
    // A value that is present but empty counts as absent.
    return !value.IsEmpty() && CopyToBuffer(lpszOut, cchOut, value);
}

int GetInstallPath(LPWSTR lpszOut, DWORD cchOut, LPCWSTR lpszDriver, LPCWSTR lpszModel, LPCWSTR lpszPrinter) {
    CTraceLog log(L"GetInstallPath()");
    if (!lpszOut || cchOut == 0) return 0;
    lpszOut[0] = L'\0';
    WCHAR path[MAX_PATH];
    if (!GetDriverRegString(path, MAX_PATH, L"InstallPath", lpszDriver, lpszModel, lpszPrinter)) return 0;
    size_t length = wcslen(path);
    // One trailing backslash is taken off for the existence test and put back after it, so
    // "C:\Drv" and "C:\Drv\" both give "C:\Drv\". Callers rely on that ending when they append a
    // name or compare a prefix. A folder of 259 characters leaves no room for the backslash and
    // fails.
    if (length > 0 && path[length - 1] == L'\\') path[length - 1] = L'\0';
    if (!path[0] || !IsFileExist(path) || FAILED(StringCchCatW(path, MAX_PATH, L"\\"))) return 0;
    log.Print(L"install path %s\n", path);
    return CopyToBuffer(lpszOut, cchOut, path);
}

int GetDriverExePath(LPWSTR lpszOut, DWORD cchOut, LPCWSTR lpszValueName, LPCWSTR lpszDefaultFile, LPCWSTR lpszDriver,
                     LPCWSTR lpszModel, LPCWSTR lpszPrinter) {
    WCHAR value[MAX_PATH], installPath[MAX_PATH];
    // A value from the definition wins only when it names something that exists; otherwise the
    // install folder is tried.
    if (GetDriverRegString(value, MAX_PATH, lpszValueName, lpszDriver, lpszModel, lpszPrinter) && IsFileExist(value)) {
        return CopyToBuffer(lpszOut, cchOut, value);
    }
    if (!BeginPath(lpszOut, cchOut, lpszDriver, lpszModel) ||
        !GetInstallPath(installPath, MAX_PATH, lpszDriver, lpszModel, lpszPrinter)) {
        return 0;
    }
    CWStr path;
    path.Format(L"%s\\%s", installPath, lpszDefaultFile ? lpszDefaultFile : L"");
    return path.GetLength() < MAX_PATH && IsFileExist(path) && CopyToBuffer(lpszOut, cchOut, path);
}

int GetProfilePath(LPWSTR lpszOut, DWORD cchOut, LPCWSTR lpszDriver, LPCWSTR lpszModel, LPCWSTR lpszPrinter) {
    CTraceLog log(L"GetProfilePath()");
    if (GetDriverExePath(lpszOut, cchOut, L"Profile", L"", lpszDriver, lpszModel, lpszPrinter)) return 1;
    if (!BeginPath(lpszOut, cchOut, lpszDriver, lpszModel)) return 0;
    // Here the model is the value name under a key common to all drivers, where the step above
    // looked under the driver's own key. The text is passed on as read, without an existence test.
    CWStr value = InstallDataString(kProfileKey, lpszModel, lpszDriver, lpszPrinter);
    return !value.IsEmpty() && CopyToBuffer(lpszOut, cchOut, value);
}

int GetPrnDllPath(LPWSTR lpszOut, DWORD cchOut, LPCWSTR lpszDriver, LPCWSTR lpszModel, LPCWSTR lpszPrinter) {
    return ProfileModelFile(L"PrnDll", lpszOut, cchOut, lpszDriver, lpszModel, lpszPrinter);
}

int GetBmpDllPath(LPWSTR lpszOut, DWORD cchOut, LPCWSTR lpszDriver, LPCWSTR lpszModel, LPCWSTR lpszPrinter) {
    return ProfileModelFile(L"BmpDll", lpszOut, cchOut, lpszDriver, lpszModel, lpszPrinter);
}

int GetResPath(LPWSTR lpszOut, DWORD cchOut, LPCWSTR lpszDriver, LPCWSTR lpszModel, LPCWSTR lpszPrinter) {
    CTraceLog log(L"GetResPath()");
    if (!BeginPath(lpszOut, cchOut, lpszDriver, lpszModel)) return 0;
    // The tray program has no LMW step.
    if (!IsTrayProgramHost() && LmwResourcePath(lpszOut, cchOut, lpszDriver, lpszModel, lpszPrinter)) return 1;
    WCHAR profile[MAX_PATH], name[MAX_PATH];
    // GetResDllName reports success as 0, the opposite of the path functions around it.
    if (!GetProfilePath(profile, MAX_PATH, lpszDriver, lpszModel, lpszPrinter) ||
        GetResDllName(name, sizeof name, profile) != 0) {
        return 0;
    }
    // The language choice looks for the library beside the profile; it is loaded from the
    // install folder.
    if (!InstallFolderFile(name, lpszOut, cchOut, lpszDriver, lpszModel, lpszPrinter)) return 0;
    log.Print(L"resource library %s\n", lpszOut);
    return 1;
}

CWStr ResolveDriverFilePath(LPCWSTR lpszPath, LPCWSTR lpszDriver, LPCWSTR lpszModel, LPCWSTR lpszPrinter) {
    // An empty path and a full path come back unchanged; only a relative path with folders in it
    // is joined to the install folder. An empty result for a path that was not empty means it was
    // refused or could not be resolved.
    if (IsEmptyText(lpszPath) || IsFullPath(lpszPath)) return CWStr(lpszPath);
    // This stands before the bare-name test because ".." alone has no slash and could otherwise
    // pass for a file name.
    if (HasDotsOnlyStep(lpszPath)) {
        CTraceLog log(L"ResolveDriverFilePath()");
        log.Print(L"%s has a step of dots\n", lpszPath);
        return CWStr();
    }
    if (IsBareFileName(lpszPath)) return CWStr(lpszPath);
    // "\a.dll" depends on the current drive and "C:a.dll" on that drive's current folder. Neither
    // is relative to the install folder, so joining would change its meaning.
    if (lpszPath[0] == L'\\' || lpszPath[0] == L'/' || wcschr(lpszPath, L':')) return CWStr(lpszPath);
    CTraceLog log(L"ResolveDriverFilePath()");
    WCHAR installPath[MAX_PATH], full[MAX_PATH];
    if (!GetInstallPath(installPath, MAX_PATH, lpszDriver, lpszModel, lpszPrinter)) {
        log.Print(L"no install folder for %s\n", lpszPath);
        return CWStr();
    }
    CWStr joined = CWStr(installPath) + lpszPath;
    // The joined path is full: GetFullPathNameW only folds its "." and ".." steps.
    const DWORD n = joined.GetLength() < MAX_PATH ? GetFullPathNameW(joined, MAX_PATH, full, nullptr) : 0;
    // When the buffer is too small the return value is the size needed, and full must not be read.
    if (n == 0 || n >= MAX_PATH) return CWStr();
    // The install path ends in a backslash: the folded path must go on below it.
    const int cchInstall = static_cast<int>(wcslen(installPath));
    // With the folder "C:\Drv\" of 7 characters, "res\a.dll" folds to 16 characters whose first 7
    // must match, ignoring case. Comparing the backslash too keeps "C:\Drv2\a.dll" from matching.
    // The length test comes first so that the comparison stays within the folded text and
    // something remains below the folder.
    if (static_cast<int>(n) <= cchInstall ||
        CompareStringOrdinal(full, cchInstall, installPath, cchInstall, TRUE) != CSTR_EQUAL) {
        log.Print(L"%s leaves the install folder %s\n", lpszPath, installPath);
        return CWStr();
    }
    return CWStr(full);
}

CModuleOwner LoadLibraryTraced(LPCWSTR lpszPath) {
    CModuleOwner library(lpszPath);
    if (!library.IsLoaded()) {
        // The error code is fetched before any logging, since the calls made there may replace it.
        // The caller still gets an owner on failure and must test IsLoaded.
        const DWORD dwError = GetLastError();
        CTraceLog log(L"LoadLibraryTraced()");
        log.Print(L"can't load library %s (error %u)\n", lpszPath ? lpszPath : L"", dwError);
        WriteDebugLogPair(L"can't load library", lpszPath ? lpszPath : L"");
        WriteDebugLogNumber(L"can't load library : error", static_cast<int>(dwError));
    }
    return library;
}

CModuleOwner LoadDriverLibrary(LPCWSTR lpszPath, LPCWSTR lpszDriver, LPCWSTR lpszModel, LPCWSTR lpszPrinter) {
    const CWStr path = ResolveDriverFilePath(lpszPath, lpszDriver, lpszModel, lpszPrinter);
    return LoadLibraryTraced(path.IsEmpty() ? lpszPath : static_cast<LPCWSTR>(path));
}

int GetStatusServicePath(LPWSTR lpszOut, DWORD cchOut, LPCWSTR lpszDriver, LPCWSTR lpszModel, LPCWSTR lpszPrinter) {
    WCHAR installPath[MAX_PATH], name[MAX_PATH];
    if (!BeginPath(lpszOut, cchOut, lpszDriver, lpszModel) ||
        !GetInstallPath(installPath, MAX_PATH, lpszDriver, lpszModel, lpszPrinter)) {
        return 0;
    }
    // A driver that defines no service name gets the default one. The finished path is not tested
    // for existence, so a nonzero result does not promise that the program is there.
    if (!GetDriverRegString(name, MAX_PATH, L"KLVSRV_NAME", lpszDriver, lpszModel, lpszPrinter)) {
        CopyToBuffer(name, MAX_PATH, L"klvsrv1.EXE");
    }
    CWStr path;
    path.Format(L"%s\\%s", installPath, name);
    return CopyToBuffer(lpszOut, cchOut, path);
}

DWORD GetTqApiVersion(LPCWSTR lpszDriver, LPCWSTR lpszPrinter) {
    CWStr driver(lpszDriver);
    // The definition key is built from the driver name, so when only a printer is given its driver
    // is looked up first.
    if (driver.IsEmpty()) driver = CDatReader::GetDriverNameOfPrinter(lpszPrinter);
    CWStr key = GetDriverDefinitionKey(driver);
    if (key.IsEmpty()) return 0;
    CDatReader reader;
    LONG version = IsEmptyText(lpszPrinter) ? reader.GetPrivateRegNumberByDriver(driver, key, L"TQAPI_VERSION")
                                            : reader.GetPrivateRegNumber(lpszPrinter, key, L"TQAPI_VERSION");
    // The reader's -1 for an absent number becomes 0, so callers cannot tell a missing version
    // from a stored 0.
    return version == -1 ? 0 : static_cast<DWORD>(version);
}

int IsMonitorMasked(LPCWSTR lpszPrinter) {
    if (IsEmptyText(lpszPrinter)) return 0;
    CPrinterHandle printer(lpszPrinter);
    // A printer that cannot be opened counts as masked, while an empty name above does not.
    if (!printer.IsOpen()) return 1;
    DWORD setting = 0, type = 0, cbNeeded = 0;
    // The buffer takes four bytes: a longer value fails with ERROR_MORE_DATA and, like a missing
    // one, counts as not masked. Of the values that fit, only 1 masks the monitor.
    DWORD status = GetPrinterDataW(printer.Get(), const_cast<LPWSTR>(L"KLVSetting"), &type,
                                   reinterpret_cast<LPBYTE>(&setting), sizeof setting, &cbNeeded);
    return status == ERROR_SUCCESS && setting == 1 ? 1 : 0;
}
