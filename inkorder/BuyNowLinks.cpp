/*
 * Finds the ink shop's addresses in a driver's registry settings and opens the order page in the
 * browser. The two address getters share ReadAddress and differ only in how they choose the value
 * name. OpenBuyNowURL takes the driver from pBaseInfo, lets GetBuyNowAddress join and check the
 * address, asks the user and only then calls the shell, so pBaseInfo must be filled beforehand.
 * GetInkTankType stands apart: it reads the driver's definition through CDatReader, not the IO_URL
 * key.
 */
#include "BuyNowLinks.h"

#include <shellapi.h>

#include <cwchar>

#include "CDatReader.h"
#include "CTraceLog.h"
#include "DriverPaths.h"
#include "IoUrlKey.h"
#include "ModuleState.h"
#include "PrinterFunctions.h"
#include "RtlMessageBox.h"

namespace {

constexpr UINT IDS_BUYNOW_MESSAGE = 31080;
constexpr UINT IDS_BUYNOW_PREFIX = 31085;
constexpr UINT IDS_BUYNOW_CAPTION = 31090;

// An empty value counts as missing, so a FALSE result and an empty strOut go together.
BOOL ReadAddress(LPCWSTR lpszValueName, LPCWSTR lpszDriver, CWStr& strOut, CTraceLog& log) {
    strOut.Empty();
    log.Print(L"PARAM_TYPE_DRIVERNAME\n");
    CWStr path = CIoUrlKey::PathFor(lpszDriver);
    if (path.IsEmpty()) return FALSE;
    CIoUrlKey key(lpszDriver);
    if (!key.IsOpen()) {
        log.Print(L"can't open resigtry. (%s)\n", static_cast<LPCWSTR>(path));
        return FALSE;
    }
    strOut = key.ReadLimited(lpszValueName);
    if (strOut.IsEmpty()) {
        log.Print(L"error : %d\n", GetLastError());
        log.Print(L"can't query value resigtry. (%s)\n", lpszValueName);
        return FALSE;
    }
    return TRUE;
}

bool StartsWithNoCase(LPCWSTR text, LPCWSTR prefix) {
    int n = lstrlenW(prefix);
    // The length test comes first because the comparison reads n characters of the text, which a
    // shorter text does not have.
    return lstrlenW(text) >= n && CompareStringOrdinal(text, n, prefix, n, TRUE) == CSTR_EQUAL;
}

bool IsAsciiLetter(WCHAR c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

// An address that begins with a scheme ("javascript:", "https:"): a letter, then letters,
// digits, '+', '-' or '.' up to a ':' that no port number follows ("host:8080" has none).
bool HasScheme(LPCWSTR lpszUrl) {
    if (!IsAsciiLetter(lpszUrl[0])) return false;
    for (LPCWSTR p = lpszUrl + 1; *p; ++p) {
        if (*p == L':') return !(p[1] >= L'0' && p[1] <= L'9');
        const bool bSchemeChar =
            IsAsciiLetter(*p) || (*p >= L'0' && *p <= L'9') || *p == L'+' || *p == L'-' || *p == L'.';
        if (!bSchemeChar) return false;
    }
    return false;
}

BOOL AskBeforeOpening(HWND hOwner) {
    BOOL bAsk = TRUE;
    if (!pBaseInfo->ProfileName.IsEmpty()) {
        // A missing entry reads as 1 and asks; any other number skips the question. Without a
        // profile the question is asked too.
        bAsk = GetPrivateProfileIntW(pBaseInfo->ModelID, L"BuyInkMsgDlg", 1, pBaseInfo->ProfileName) == 1;
    }
    if (!bAsk) return TRUE;
    CWStr text, caption;
    text.LoadString(IDS_BUYNOW_MESSAGE);
    if (!caption.LoadString(IDS_BUYNOW_CAPTION)) caption = L"Online Ink Purchase Utility";
    int answer = RtlMessageBox(nullptr, text, caption, MB_OKCANCEL | MB_ICONINFORMATION);
    if (hOwner) UpdateWindow(hOwner);
    return answer == IDOK;
}

}  // namespace

BOOL GetNewInkOrderURL(LPCWSTR lpszValueName, LPCWSTR lpszDriver, int /*iKind*/, CWStr& strOut) {
    CTraceLog log(L"GetNewInkOrderURL() : start");
    return ReadAddress(lpszValueName, lpszDriver, strOut, log);
}

BOOL GetSmrtQuorilIntroURL(LPCWSTR /*lpszValueName*/, LPCWSTR lpszDriver, int /*iKind*/, CWStr& strOut) {
    CTraceLog log(L"GetSmrtQuorilIntroURL() : start");
    return ReadAddress(L"INK_IntroURL", lpszDriver, strOut, log);
}

BOOL GetInkTankType(LPCWSTR lpszValueName, LPCWSTR lpszPrinter, int iKind, CWStr& strOut) {
    CTraceLog log(L"GetInkTankType() : start");
    log.Print(L"psRegKey = %#x, lpTarget = %#x, dwType = %d\n", lpszValueName, lpszPrinter, iKind);
    strOut.Empty();
    WCHAR szDriver[MAX_PATH];
    // A printer whose driver cannot be found does not end the call: the lookup goes on with an
    // empty driver name.
    if (!QueryPrinterDriverName(lpszPrinter, szDriver)) szDriver[0] = L'\0';
    CWStr key = GetDriverDefinitionKey(szDriver) + L"\\InkOrder";
    if (key.GetLength() >= MAX_PATH) return FALSE;
    log.Print(L"szOrderReg = %s\n", static_cast<LPCWSTR>(key));
    CDatReader reader;
    strOut = reader.GetPrivateRegString(lpszPrinter, key, L"InkTankType");
    if (strOut.IsEmpty()) {
        log.Print(L"error : %d\n", GetLastError());
        log.Print(L"can't query value resigtry. (%s)\n", lpszValueName ? lpszValueName : L"");
        return FALSE;
    }
    log.Print(L"Exit GetInkTankType sInkTankType = %s\n", static_cast<LPCWSTR>(strOut));
    return TRUE;
}

BOOL IsWebAddress(LPCWSTR lpszUrl) {
    if (!lpszUrl || !(StartsWithNoCase(lpszUrl, L"http://") || StartsWithNoCase(lpszUrl, L"https://"))) return FALSE;
    for (LPCWSTR p = lpszUrl; *p; ++p) {
        // The first comparison covers the blank and the control characters below it, tab and line
        // feed included.
        if (*p <= L' ' || *p == L'"' || *p == 0x7F) return FALSE;
    }
    return TRUE;
}

CWStr GetBuyNowAddress(LPCWSTR lpszDriver, LPCWSTR lpszSuffix) {
    CWStr shop;
    // The result can be ignored: a failed read leaves shop empty, which the next test catches.
    GetNewInkOrderURL(L"INK_OrderURL", lpszDriver, kUrlByDriverName, shop);
    // The web-link marker opens nothing; an address with a scheme of its own must be a web
    // address, one without takes its scheme from the prefix.
    if (shop.IsEmpty() || wcscmp(shop, kWebLinkMarker) == 0) return CWStr();
    if (HasScheme(shop) && !IsWebAddress(shop)) return CWStr();
    CWStr prefix, url = shop;
    // If the string cannot be loaded, an address without a scheme, such as "shop/ink", stays as it
    // is and fails the last check.
    if (prefix.LoadString(IDS_BUYNOW_PREFIX)) url = prefix + url;
    if (lpszSuffix && *lpszSuffix) url += lpszSuffix;
    // The check runs on the joined text, so a blank or quote in the suffix also gives an empty
    // result.
    return IsWebAddress(url) ? url : CWStr();
}

int OpenBuyNowURL(HWND hOwner, LPCWSTR lpszSuffix) {
    CTraceLog log(L"OpenBuyNowURL() : start");
    CWStr url = GetBuyNowAddress(pBaseInfo->DriverName, lpszSuffix);
    if (url.IsEmpty()) {
        log.Print(L"no web address to open\n");
        return 0;
    }
    if (!AskBeforeOpening(hOwner)) return 0;
    log.Print(L"open url = %s\n", static_cast<LPCWSTR>(url));
    // The shell's "open" would also start a program or document named by the text, so only an
    // address that passed IsWebAddress may reach this call.
    ShellExecuteW(nullptr, L"open", url, nullptr, nullptr, SW_SHOWNORMAL);
    return 0;
}
