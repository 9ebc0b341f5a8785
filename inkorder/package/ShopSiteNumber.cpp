/*
 * Reads the shop's site number from three places and returns the first that is all digits.
 * GetQuorilJpSiteNo gathers the three texts, each empty when its source has none, and passes over
 * those that IsSiteNumber refuses.
 */
#include "ShopSiteNumber.h"

#include <shlobj.h>

#include "CRegistryKey.h"
#include "CTraceLog.h"

namespace {

constexpr DWORD kMaxChars = MAX_PATH;

CWStr FromDataFile() {
    WCHAR szFolder[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(nullptr, szFolder, CSIDL_COMMON_APPDATA, FALSE)) return CWStr();
    CWStr path = CWStr(szFolder) + L"\\Zorva\\QUORILJP.DAT";
    WCHAR szValue[kMaxChars + 1] = {};
    GetPrivateProfileStringW(L"ShopInfo", L"SiteNo", L"", szValue, kMaxChars + 1, path);
    return CWStr(szValue);
}

CWStr FromRegistry() {
    for (REGSAM sam : {REGSAM{KEY_READ}, REGSAM{KEY_READ | KEY_WOW64_32KEY}}) {
        CRegistryKey key(HKEY_LOCAL_MACHINE, L"software\\Zorva\\QUORIL_JP", FALSE, sam);
        // The first view whose key opens decides, even when its SiteNo is empty.
        if (key.IsOpen()) return key.QueryString(L"SiteNo", L"", kMaxChars);
    }
    return CWStr();
}

CWStr FromProfile(LPCWSTR lpszSection, LPCWSTR lpszProfile) {
    // A null section would make the call list section names, and a null file name would read
    // win.ini.
    if (!lpszSection || !*lpszSection || !lpszProfile || !*lpszProfile) return CWStr();
    WCHAR szValue[kMaxChars + 1] = {};
    GetPrivateProfileStringW(lpszSection, L"QuorilJpSiteNum", L"", szValue, kMaxChars + 1, lpszProfile);
    return CWStr(szValue);
}

}  // namespace

BOOL IsSiteNumber(LPCWSTR lpszText) {
    if (!lpszText || !*lpszText) return FALSE;
    for (const WCHAR* p = lpszText; *p; ++p) {
        if (*p < L'0' || *p > L'9') return FALSE;
    }
    return TRUE;
}

CWStr GetQuorilJpSiteNo(LPCWSTR lpszSection, LPCWSTR lpszProfile) {
    CTraceLog log(L"GetQuorilJpSiteNo");
    // The first source that has a value decides; a value that is not a number counts as none.
    for (CWStr value : {FromDataFile(), FromRegistry(), FromProfile(lpszSection, lpszProfile)}) {
        // The list has already read all three sources; "12a" in the file and "4711" in the
        // registry give "4711".
        if (value.IsEmpty()) continue;
        if (IsSiteNumber(value)) return value;
        log.Print(L"a site number that is not a number is ignored\n");
    }
    return CWStr();
}
