/*
 * Keeps a per-user registry key for a printer, or for a port when no printer name is given, and
 * holds notification and status values in it. A key is recognised by its Name value: look-ups try
 * the subkey remembered in TargetKeyState, confirm it in the registry and otherwise search.
 * FindOrCreateTargetPrnKey makes a missing key under CTargetKeyLock, after removing stale ones,
 * and then lets the model's library fill in defaults with that lock released. The library can call
 * back into this code, which bFillingTargetKeyDefaults signals. Other functions ask the spooler
 * for driver and port names.
 */
#include "MonitorTargetKey.h"

#include <winspool.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CModuleOwner.h"
#include "CPrinterHandle.h"
#include "CRegistryKey.h"
#include "CTraceLog.h"
#include "DriverPaths.h"
#include "PrinterPresence.h"
#include "TargetKeyCache.h"
#include "TargetKeyLock.h"
#include "TargetKeyState.h"
#include "OrdinalText.h"

// Pairs a string resource with a status: row 0 is string 1001 with status 12. EnumSoundName reads
// kItemTableRows rows, so that constant must follow when a row is added before the zero row.
const NotifyItem NotifyItemTable[] = {
    {1001, 12}, {1002, 11}, {1003, 9}, {1004, 501}, {0, 0},
};

namespace {

constexpr DWORD kNameHintBytes = MAX_PATH * sizeof(WCHAR);
constexpr DWORD kSettingLive = 0;
// Written just before a key's tree is deleted, and used by AddTargetPrnKey as the default that
// makes a missing Setting fail its check.
constexpr DWORD kSettingRemoving = 255;
constexpr DWORD kDefaultTimer = 10;
constexpr int kItemTableRows = 4;

LPCWSTR ParentPath(int iPortFlag) { return iPortFlag ? kZvnTargetPath : kZvlTargetPath; }

// False when the path is cut or leaves no room for the NUL; the buffer may then lack its
// terminator and must not be used.
bool FormatPath(LPWSTR lpszOut, size_t uChars, LPCWSTR lpszParent, LPCWSTR lpszChild) {
    int n = _snwprintf(lpszOut, uChars, L"%s\\%s", lpszParent, lpszChild);
    return n >= 0 && static_cast<size_t>(n) < uChars;
}

// Names of every subkey, taken before any of them is changed.
std::vector<CWStr> SubkeyNames(CRegistryKey& key) {
    // Deleting a subkey moves later ones to lower indexes, so deleting while enumerating would
    // pass some over.
    std::vector<CWStr> names;
    for (DWORD i = 0;; ++i) {
        CWStr name = key.EnumKey(i);
        if (name.IsEmpty()) break;
        names.push_back(name);
    }
    return names;
}

// The subkey under the parent, opened with the access (which reads values), when its value Name
// still holds the name (compared without regard to case, as the search does); null otherwise.
std::unique_ptr<CRegistryKey> OpenIfNamed(const CWStr& szSubkey, LPCWSTR lpszName, int iPortFlag, REGSAM sam) {
    WCHAR szPath[MAX_PATH];
    if (!FormatPath(szPath, MAX_PATH, ParentPath(iPortFlag), szSubkey)) return nullptr;
    auto key = std::make_unique<CRegistryKey>(HKEY_CURRENT_USER, szPath, FALSE, sam);
    if (!key->IsOpen()) return nullptr;
    CWStr name = key->QueryString(L"Name", L"", kNameHintBytes);
    if (name.IsEmpty() || lstrcmpiW(name, lpszName) != 0) return nullptr;
    return key;
}

bool CopyName(LPWSTR lpszOut, LPCWSTR lpszName) {
    if (!lpszName || wcslen(lpszName) >= MAX_PATH) return false;
    wcscpy(lpszOut, lpszName);
    return true;
}

// The key's values that the model profile gives defaults for.
constexpr LPCWSTR kProfileValues[] = {L"SoundNotifyEnable", L"TrayIconEnable", L"TrayIconSelected"};

}  // namespace

// An empty name is stale. A printer that cannot be opened is stale only if IsPrinterDeleted
// confirms it, and one that opens but cannot be read is kept. An opened printer without a driver
// or print processor is stale too.
bool IsStalePrinterKey(LPCWSTR lpszName) {
    if (!lpszName || !*lpszName) return true;
    CPrinterHandle printer(lpszName);
    if (!printer.IsOpen()) return IsPrinterDeleted(lpszName) != FALSE;
    std::vector<BYTE> info;
    if (!ReadPrinterInfo2(printer.Get(), info)) return false;
    const auto* pInfo = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
    return !pInfo->pDriverName || !*pInfo->pDriverName || !pInfo->pPrintProcessor || !*pInfo->pPrintProcessor;
}

// The printer name has priority: an empty one with port USB001 gives USB001 and flag 1, while a
// printer name gives flag 0 whatever the port. The result is never null and may point into the
// arguments, so it must not outlive them.
LPCWSTR ChooseTargetName(LPCWSTR lpszPrinterName, LPCWSTR lpszPortName, int* piPortFlag) {
    const bool fUsePort = (!lpszPrinterName || !*lpszPrinterName) && lpszPortName && *lpszPortName;
    if (piPortFlag) *piPortFlag = fUsePort ? 1 : 0;
    if (fUsePort) return lpszPortName;
    return lpszPrinterName ? lpszPrinterName : L"";
}

// Null means that the look-up failed, with piFound non-zero, or that the key was found but could
// not be opened, with piFound 0.
std::unique_ptr<CRegistryKey> OpenTargetPrnKey(LPCWSTR lpszPrinterName, LPCWSTR lpszPortName, REGSAM sam,
                                               int* piFound) {
    int iPortFlag = 0;
    LPCWSTR pszName = ChooseTargetName(lpszPrinterName, lpszPortName, &iPortFlag);
    if (piFound) *piFound = 0;
    // The key found last time, opened once with the access asked for and confirmed by its Name.
    CWStr subkey;
    if (TargetKeyState().TargetKeys.Lookup(pszName, iPortFlag, subkey)) {
        if (auto key = OpenIfNamed(subkey, pszName, iPortFlag, sam)) return key;
    }
    WCHAR szPath[MAX_PATH];
    int iFound = GetTargetPrnKey(pszName, iPortFlag, szPath, MAX_PATH);
    if (piFound) *piFound = iFound;
    if (iFound != 0) return nullptr;
    auto key = std::make_unique<CRegistryKey>(HKEY_CURRENT_USER, szPath, FALSE, sam);
    return key->IsOpen() ? std::move(key) : nullptr;
}

// Leaves pfCreated untouched when the key is found, so the caller presets it. A non-zero result
// can also mean that a new key exists, with its path in lpszKeyPath, but that filling in its
// defaults failed.
int FindOrCreateTargetPrnKey(LPCWSTR lpszPrinterName, LPCWSTR lpszPortName, LPCWSTR lpszModelID, int* piPortFlag,
                             LPWSTR lpszKeyPath, BOOL* pfCreated) {
    CTraceLog log(L"FindOrCreateTargetPrnKey()");
    int iPortFlag = 0;
    LPCWSTR pszName = ChooseTargetName(lpszPrinterName, lpszPortName, &iPortFlag);
    if (piPortFlag) *piPortFlag = iPortFlag;
    // A key that has its name is the printer's for good: it is found without the lock.
    if (GetTargetPrnKey(pszName, iPortFlag, lpszKeyPath, MAX_PATH) == 0) return 0;
    bool fFound = false;
    int iResult = CreateTargetPrnKey(lpszPrinterName, lpszPortName, lpszModelID, iPortFlag, lpszKeyPath, &fFound);
    if (fFound) return 0;
    if (pfCreated) *pfCreated = iResult == 0;
    log.Print(L"created key: %d\n", iResult);
    return iResult;
}

// Returns 0 with the subkey's name, 1 when none matches and 4 when the parent cannot be opened.
// Subkeys that cannot be opened or have no name are passed over.
int FindTargetSubkey(LPCWSTR lpszName, int iPortFlag, BOOL fExactCase, CWStr& szSubkey) {
    szSubkey.Empty();
    LPCWSTR pszParent = ParentPath(iPortFlag);
    CRegistryKey parent(HKEY_CURRENT_USER, pszParent, FALSE, KEY_READ);
    if (!parent.IsOpen()) return 4;
    const LPCWSTR pszWanted = lpszName ? lpszName : L"";
    for (DWORD i = 0;; ++i) {
        CWStr subkey = parent.EnumKey(i);
        if (subkey.IsEmpty()) return 1;
        WCHAR szPath[MAX_PATH];
        if (!FormatPath(szPath, MAX_PATH, pszParent, subkey)) continue;
        CRegistryKey key(HKEY_CURRENT_USER, szPath, FALSE, KEY_READ);
        if (!key.IsOpen()) continue;
        CWStr name = key.QueryString(L"Name", L"", kNameHintBytes);
        if (name.IsEmpty()) continue;
        if (!(fExactCase ? IsSameText(name, pszWanted) : lstrcmpiW(name, pszWanted) == 0)) continue;
        szSubkey = subkey;
        return 0;
    }
}

int GetTargetPrnKey(LPCWSTR lpszName, int iPortFlag, LPWSTR lpszKeyPath, DWORD dwPathChars) {
    const LPCWSTR pszName = lpszName ? lpszName : L"";
    CTargetKeyCache& cache = TargetKeyState().TargetKeys;
    CWStr subkey;
    // The key found last time, as long as it still names the printer; else all keys are searched.
    if (!cache.Lookup(pszName, iPortFlag, subkey) || !OpenIfNamed(subkey, pszName, iPortFlag, KEY_READ)) {
        int iResult = FindTargetSubkey(pszName, iPortFlag, FALSE, subkey);
        if (iResult != 0) {
            // Otherwise the next look-up would first try a subkey that no longer names this
            // printer.
            cache.Forget(pszName, iPortFlag);
            return iResult;
        }
        cache.Remember(pszName, iPortFlag, subkey);
    }
    WCHAR szPath[MAX_PATH];
    if (!lpszKeyPath || !FormatPath(szPath, MAX_PATH, ParentPath(iPortFlag), subkey) || wcslen(szPath) >= dwPathChars)
        return 1;
    wcscpy(lpszKeyPath, szPath);
    return 0;
}

// Claims and names the key under the lock, then fills it through the model's library. lpszKeyPath
// must hold MAX_PATH characters. pfFound reports that another process was first; nothing is made
// then.
int CreateTargetPrnKey(LPCWSTR lpszPrinterName, LPCWSTR lpszPortName, LPCWSTR lpszModelID, int iPortFlag,
                       LPWSTR lpszKeyPath, bool* pfFound) {
    CTraceLog log(L"CreateTargetPrnKey()");
    const LPCWSTR pszName = iPortFlag == 1 ? lpszPortName : lpszPrinterName;
    {
        // The look-up, the removal of stale keys (a key being made has no name yet) and the
        // claim of the new key are one step against the other processes: a process that waited
        // here finds the key that the one before it made.
        const CTargetKeyLock lock;
        if (GetTargetPrnKey(pszName, iPortFlag, lpszKeyPath, MAX_PATH) == 0) {
            if (pfFound) *pfFound = true;
            log.Print(L"made meanwhile: %s\n", lpszKeyPath);
            return 0;
        }
        CleanupTargetPrnKeys();
        // The lock ends with this block, so it is not held while the model's library is loaded and
        // run.
        if (AddTargetPrnKey(pszName, iPortFlag, lpszKeyPath) != 0) return 1;
    }
    // The model's library refills the printer information, which finds the named key.
    return FillTargetPrnKeyDefaults(lpszPrinterName, lpszPortName, lpszModelID);
}

// Checks that the three profile values and the Notify subkey exist, not what they hold; a zero
// counts as set.
bool TargetPrnKeyHasDefaults(LPCWSTR lpszKeyPath) {
    CRegistryKey key(HKEY_CURRENT_USER, lpszKeyPath, FALSE, KEY_READ);
    if (!key.IsOpen()) return false;
    for (LPCWSTR pszValue : kProfileValues) {
        if (!key.HasValue(pszValue)) return false;
    }
    return CRegistryKey(key.GetHandle(), L"Notify", FALSE, KEY_READ).IsOpen();
}

// Adds what is missing, where SetRegDefaultValue overwrites. Returns 0 when the key is complete or
// is being filled, 1 when it cannot be opened and 4 when the notify items cannot be set.
int CompleteTargetPrnKey(LPCWSTR lpszProfile, LPCWSTR lpszModelID, LPCWSTR lpszKeyPath) {
    // The model's library refills the printer information before it fills the key: that
    // nested refill leaves the key to the fill.
    if (TargetKeyState().bFillingTargetKeyDefaults || TargetPrnKeyHasDefaults(lpszKeyPath)) return 0;
    CTraceLog log(L"CompleteTargetPrnKey()");
    // Other processes write the key all the time: each default goes in only where the key has
    // no value of that name, one value at a time, and no value that is there is written again.
    {
        CRegistryKey key(HKEY_CURRENT_USER, lpszKeyPath, FALSE, KEY_ALL_ACCESS);
        if (!key.IsOpen()) return 1;
        for (LPCWSTR pszValue : kProfileValues) {
            if (!key.HasValue(pszValue))
                key.SetDWORD(pszValue, GetPrivateProfileIntW(lpszModelID, pszValue, 0, lpszProfile));
        }
    }
    return SetNotifyDefaults(lpszKeyPath, lpszModelID, lpszProfile) ? 0 : 4;
}

// Returns 4 when the model's library is not loaded, 5 when it lacks PrSetRegDefaultValue, else
// that function's result.
int FillTargetPrnKeyDefaults(LPCWSTR lpszPrinterName, LPCWSTR lpszPortName, LPCWSTR lpszModelID) {
    CTraceLog log(L"FillTargetPrnKeyDefaults()");
    WCHAR szDriver[MAX_PATH] = {};
    GetPrinterDriverName(lpszPrinterName, szDriver);
    WCHAR szPrnDll[MAX_PATH] = {};
    GetPrnDllPath(szPrnDll, MAX_PATH, szDriver, lpszModelID, lpszPrinterName);
    log.Print(L"PrnDll: %s\n", szPrnDll);
    // Only a library named by a full path is loaded; never one found through the current folder.
    CModuleOwner prnDll = IsFullPath(szPrnDll) ? CModuleOwner(szPrnDll) : CModuleOwner();
    if (!prnDll.IsLoaded()) return 4;
    auto pfnSetDefaults = prnDll.Proc<PrSetRegDefaultValueFunc>("PrSetRegDefaultValue");
    if (!pfnSetDefaults) return 5;
    BOOL& bFilling = TargetKeyState().bFillingTargetKeyDefaults;
    // The former value is put back instead of FALSE, so a nested fill does not clear the outer
    // one's mark.
    const BOOL bOuterFill = bFilling;
    bFilling = TRUE;
    int iResult = pfnSetDefaults(lpszPrinterName, szDriver, lpszPortName, lpszModelID, nullptr);
    bFilling = bOuterFill;
    log.Print(L"PrSetRegDefaultValue: %d\n", iResult);
    return iResult;
}

// Takes the first free index: if 0 and 1 exist, the new key is P0000000000000002. Returns 4 for
// the parent, 6 for a path too long, 3 for a key neither made nor opened, 2 for a failed Name and
// 5 for a null buffer. Call it under CTargetKeyLock, because a cleanup elsewhere would remove a
// key that is still nameless.
int AddTargetPrnKey(LPCWSTR lpszName, int iPortFlag, LPWSTR lpszKeyPath) {
    LPCWSTR pszParent = ParentPath(iPortFlag);
    CRegistryKey parent(HKEY_CURRENT_USER, pszParent, TRUE, KEY_ALL_ACCESS);
    if (!parent.IsOpen()) return 4;
    for (int i = 0; i <= 0x7FFFFFFE; ++i) {
        WCHAR szPath[MAX_PATH];
        int n = _snwprintf(szPath, MAX_PATH, L"%s\\P%016d", pszParent, i);
        if (n < 0 || n >= MAX_PATH) return 6;
        CRegistryKey key;
        // The registry's create claims the index: of two processes only one sees a new key.
        if (!key.Create(HKEY_CURRENT_USER, szPath, KEY_ALL_ACCESS)) {
            // An open key here means that the index is taken; a closed one is a real failure.
            if (!key.IsOpen()) return 3;
            continue;
        }
        if (!key.SetString(L"Name", lpszName ? lpszName : L"")) return 2;
        if (!lpszKeyPath) return 5;
        wcscpy(lpszKeyPath, szPath);
        key.SetDWORD(L"Setting", kSettingLive);
        key.SetDWORD(L"Timer", kDefaultTimer);
        // Reading back with 255 as the default turns a missing Setting into result 1.
        return key.QueryDWORD(L"Setting", kSettingRemoving) == kSettingLive ? 0 : 1;
    }
    return 1;
}

// Printer keys go when IsStalePrinterKey says so, port keys only when they have no name. Call it
// with the lock held, or it could remove a key that another process is just making. Returns -1
// when a parent cannot be opened.
int CleanupTargetPrnKeys() {
    CTraceLog log(L"CleanupTargetPrnKeys()");
    {
        CRegistryKey parent(HKEY_CURRENT_USER, kZvlTargetPath, FALSE, KEY_ALL_ACCESS);
        if (!parent.IsOpen()) return -1;
        for (const CWStr& subkey : SubkeyNames(parent)) {
            WCHAR szPath[MAX_PATH];
            if (!FormatPath(szPath, MAX_PATH, kZvlTargetPath, subkey)) continue;
            {
                // The inner block closes this handle before DeleteRegTree opens the key by its
                // path.
                CRegistryKey key(HKEY_CURRENT_USER, szPath, FALSE, KEY_ALL_ACCESS);
                if (!key.IsOpen()) continue;
                CWStr name = key.QueryString(L"Name", L"", kNameHintBytes);
                if (!IsStalePrinterKey(name)) continue;
                key.SetDWORD(L"Setting", kSettingRemoving);
            }
            log.Print(L"stale key removed: %s\n", szPath);
            DeleteRegTree(szPath);
        }
    }
    CRegistryKey parent(HKEY_CURRENT_USER, kZvnTargetPath, FALSE, KEY_ALL_ACCESS);
    if (!parent.IsOpen()) return -1;
    for (const CWStr& subkey : SubkeyNames(parent)) {
        WCHAR szPath[MAX_PATH];
        if (!FormatPath(szPath, MAX_PATH, kZvnTargetPath, subkey)) continue;
        bool fNameless = false;
        {
            CRegistryKey key(HKEY_CURRENT_USER, szPath, FALSE, KEY_READ);
            fNameless = key.IsOpen() && key.QueryString(L"Name", L"", kNameHintBytes).IsEmpty();
        }
        if (fNameless) DeleteRegTree(szPath);
    }
    return 0;
}

// Works depth first, because RegDeleteKeyW refuses a key that still has subkeys. Returns -1 as
// soon as a subkey cannot be removed, leaving the rest in place.
int DeleteRegTree(LPCWSTR lpszPath) {
    if (!lpszPath || !*lpszPath || wcslen(lpszPath) >= MAX_PATH) return -1;
    {
        CRegistryKey key(HKEY_CURRENT_USER, lpszPath, FALSE, KEY_ALL_ACCESS);
        if (!key.IsOpen()) return -1;
        CWStr previous;
        // Index 0 is read again each time because a delete moves the next subkey there.
        for (CWStr subkey = key.EnumKey(0); !subkey.IsEmpty(); subkey = key.EnumKey(0)) {
            // A subkey that is still there after its delete would be tried for ever.
            WCHAR szSubPath[MAX_PATH];
            if (IsSameTextNoCase(subkey, previous) || !FormatPath(szSubPath, MAX_PATH, lpszPath, subkey) ||
                DeleteRegTree(szSubPath) != 0)
                return -1;
            previous = subkey;
        }
    }
    // The key's own delete is not checked: its subkeys are gone, and a key that stays is
    // found and used again like any other.
    RegDeleteKeyW(HKEY_CURRENT_USER, lpszPath);
    return 0;
}

// Writes the values even where they exist; one absent from the profile becomes 0.
int SetRegDefaultValue(LPCWSTR lpszProfile, LPCWSTR lpszModelID, LPCWSTR lpszKeyPath) {
    CTraceLog log(L"SetRegDefaultValue()");
    {
        CRegistryKey key(HKEY_CURRENT_USER, lpszKeyPath, FALSE, KEY_ALL_ACCESS);
        if (!key.IsOpen()) return 1;
        for (LPCWSTR pszValue : kProfileValues) {
            key.SetDWORD(pszValue, GetPrivateProfileIntW(lpszModelID, pszValue, 0, lpszProfile));
        }
    }
    return SetNotifyDefaults(lpszKeyPath, lpszModelID, lpszProfile) ? 0 : 4;
}

// Turns a line such as ITEM012=1 in the model's section into value 012 with data 1 under Notify,
// where ReadNotifySetting finds it by status number. Values already there are kept. FALSE when the
// subkey cannot be opened, ITEMNUM is 0 or the section is too long.
BOOL SetNotifyDefaults(LPCWSTR lpszKeyPath, LPCWSTR lpszModelID, LPCWSTR lpszProfile) {
    CTraceLog log(L"SetNotifyDefaults()");
    WCHAR szNotify[MAX_PATH];
    if (!lpszKeyPath || !FormatPath(szNotify, MAX_PATH, lpszKeyPath, L"Notify")) return FALSE;
    CRegistryKey notify;
    const BOOL fNew = notify.Create(HKEY_CURRENT_USER, szNotify, KEY_ALL_ACCESS);
    if (!notify.IsOpen()) return FALSE;
    const bool fExisted = !fNew;

    const UINT uItems = GetPrivateProfileIntW(lpszModelID, L"ITEMNUM", 0, lpszProfile);
    if (uItems == 0) return FALSE;
    constexpr DWORD kSectionChars = 32767;
    std::vector<WCHAR> section(kSectionChars, L'\0');
    DWORD dwLen = GetPrivateProfileSectionW(lpszModelID, section.data(), kSectionChars, lpszProfile);
    // GetPrivateProfileSectionW returns the size less 2 when the section was cut; a partial list
    // is refused.
    if (dwLen == kSectionChars - 2) return FALSE;

    UINT uTaken = 0;
    for (LPCWSTR pszLine = section.data(); *pszLine && uTaken < uItems; pszLine += wcslen(pszLine) + 1) {
        LPCWSTR pszItem = wcsstr(pszLine, L"ITEM");
        if (!pszItem) continue;
        LPCWSTR pszDigits = pszItem + 4;
        // Also rejects ITEMNUM itself. The tests run left to right and stop at a NUL, so a short
        // line is not read past its end.
        if (!iswdigit(pszDigits[0]) || !iswdigit(pszDigits[1]) || !iswdigit(pszDigits[2]) || pszDigits[3] != L'=')
            continue;
        // Counted before the test for an existing value, so items that are kept use up ITEMNUM as
        // well.
        ++uTaken;
        const WCHAR szValueName[4] = {pszDigits[0], pszDigits[1], pszDigits[2], L'\0'};
        if (fExisted && notify.HasValue(szValueName)) continue;
        notify.SetDWORD(szValueName, static_cast<DWORD>(_wtoi(pszDigits + 4)));
    }
    return TRUE;
}

// Returns 0 when the Notify subkey was opened, else 1. Status 12 is looked up as 012. Without a
// key both outputs become FALSE; either may be null.
int ReadNotifySetting(const CRegistryKey* pKey, int iSimpleStatus, BOOL* pfSound, BOOL* pfPopup) {
    DWORD dwSound = 0, dwPopup = 0;
    int iResult = 1;
    if (pKey && pKey->IsOpen()) {
        dwSound = pKey->QueryDWORD(L"SoundNotifyEnable", 0);
        if (CRegistryKey notify(pKey->GetHandle(), L"Notify", FALSE, KEY_READ); notify.IsOpen()) {
            WCHAR szItem[8];
            int n = _snwprintf(szItem, std::size(szItem), L"%03d", iSimpleStatus);
            if (n >= 0 && n < static_cast<int>(std::size(szItem))) dwPopup = notify.QueryDWORD(szItem, 0);
            // A status whose popup is 0 makes no sound, whatever the printer's general sound
            // setting.
            dwSound &= dwPopup;
            iResult = 0;
        }
    }
    if (pfSound) *pfSound = static_cast<BOOL>(dwSound);
    if (pfPopup) *pfPopup = static_cast<BOOL>(dwPopup);
    return iResult;
}

int GetNotifySetting(LPCWSTR lpszPrinterName, LPCWSTR lpszPortName, int iSimpleStatus, BOOL* pfSound, BOOL* pfPopup) {
    return ReadNotifySetting(OpenTargetPrnKey(lpszPrinterName, lpszPortName, KEY_READ).get(), iSimpleStatus, pfSound,
                             pfPopup);
}

// The caller starts *piIndex at 0 and repeats until the result is 1, which also resets the index.
// String 1000 holds the count. Index 2 gives string 1003 with status 9; index 5 lies past the
// table and gives string 1006 with status 0.
int EnumSoundName(HMODULE hModule, int* piIndex, LPWSTR lpszName, int* piSimpleStatus) {
    if (!piIndex) return 1;
    WCHAR szCount[8] = {};
    LoadStringW(hModule, 1000, szCount, static_cast<int>(std::size(szCount)));
    const int iCount = _wtoi(szCount);
    const int iIndex = *piIndex;
    if (iCount == 0 || iIndex < 0 || iIndex >= iCount) {
        *piIndex = 0;
        return 1;
    }
    UINT uId = 1001 + static_cast<UINT>(iIndex);
    int iStatus = 0;
    if (iIndex < kItemTableRows) {
        uId = NotifyItemTable[iIndex].uNameId;
        iStatus = NotifyItemTable[iIndex].iSimpleStatus;
    }
    if (piSimpleStatus) *piSimpleStatus = iStatus;
    if (lpszName) {
        lpszName[0] = L'\0';
        LoadStringW(hModule, uId, lpszName, MAX_PATH);
    }
    *piIndex = iIndex + 1;
    return 0;
}

void WriteStatusReply(CRegistryKey& key, const BYTE* pReply, DWORD dwLength, DWORD dwChannel) {
    key.SetBinary(L"Status", pReply, dwLength);
    key.SetDWORD(L"Channel", dwChannel);
}

// Returns 1 when the look-up fails and 2 when the key is found but cannot be opened for writing.
int SetStatusInfoToRegistry(LPCWSTR lpszPrinterName, LPCWSTR lpszPortName, const BYTE* pReply, DWORD dwLength,
                            DWORD dwChannel) {
    int iFound = 0;
    std::unique_ptr<CRegistryKey> key = OpenTargetPrnKey(lpszPrinterName, lpszPortName, KEY_ALL_ACCESS, &iFound);
    if (!key) return iFound ? 1 : 2;
    WriteStatusReply(*key, pReply, dwLength, dwChannel);
    return 0;
}

void WriteComStatus(CRegistryKey* pKey, DWORD dwValue) {
    if (pKey) pKey->SetDWORD(L"ComStatus", dwValue);
}

// A null key gives 1; an open key without the value gives COMSTATUS_NO_NEW_REPLY.
DWORD ReadComStatus(const CRegistryKey* pKey) {
    return pKey ? pKey->QueryDWORD(L"ComStatus", COMSTATUS_NO_NEW_REPLY) : 1;
}

void SetComStatus(LPCWSTR lpszPrinterName, LPCWSTR lpszPortName, DWORD dwValue) {
    WriteComStatus(OpenTargetPrnKey(lpszPrinterName, lpszPortName, KEY_ALL_ACCESS).get(), dwValue);
}

DWORD GetComStatus(LPCWSTR lpszPrinterName, LPCWSTR lpszPortName) {
    return ReadComStatus(OpenTargetPrnKey(lpszPrinterName, lpszPortName, KEY_READ).get());
}

// Both buffers must hold MAX_PATH characters and are emptied first. TRUE means that at least one
// name was copied, so the other may still be empty.
BOOL GetPrinterDriverAndPort(LPCWSTR lpszPrinterName, LPWSTR lpszDriverName, LPWSTR lpszPortName) {
    if (!lpszDriverName || !lpszPortName) return FALSE;
    lpszDriverName[0] = lpszPortName[0] = L'\0';
    if (!lpszPrinterName || !*lpszPrinterName) return FALSE;
    CPrinterHandle printer(lpszPrinterName);
    if (!printer.IsOpen()) return FALSE;
    std::vector<BYTE> info;
    if (!ReadPrinterInfo2(printer.Get(), info)) return FALSE;
    const auto* pInfo = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
    const bool fDriver = CopyName(lpszDriverName, pInfo->pDriverName);
    const bool fPort = CopyName(lpszPortName, pInfo->pPortName);
    return fDriver || fPort;
}

BOOL GetPrinterDriverName(LPCWSTR lpszPrinterName, LPWSTR lpszDriverName) {
    if (!lpszDriverName) return FALSE;
    WCHAR szPort[MAX_PATH];
    // The driver is tested again because the port alone can make the call succeed.
    return GetPrinterDriverAndPort(lpszPrinterName, lpszDriverName, szPort) && lpszDriverName[0] != L'\0';
}

// Returns 1 whatever the look-up gives, so callers must examine szModelID itself.
int GetDriverModelID(LPCWSTR lpszPrinterName, LPCWSTR lpszDriverName, CWStr& szModelID) {
    szModelID = GetDriverDefinition(L"ModelID", lpszDriverName, lpszPrinterName);
    return 1;
}
