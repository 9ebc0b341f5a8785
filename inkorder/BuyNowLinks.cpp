#include "BuyNowLinks.h"

#include "CHklmRegistryKey.h"
#include "CRegistryKey.h"
#include "CTraceLog.h"

namespace {

constexpr DWORD URL_READ_LIMIT = 260;  // bytes

// Reads the value of the driver's IO_URL key; the log scope names the caller.
BOOL ReadIoUrl(CTraceLog& log, LPCWSTR lpszValueName, LPCWSTR lpszDriver, CWStr& strOut) {
    strOut.Empty();
    log.Print(L"PARAM_TYPE_DRIVERNAME\n");
    CWStr key;
    key.Format(L"software\\Zorva\\%s IO_URL", lpszDriver ? lpszDriver : L"");
    if (key.IsEmpty() || key.GetLength() >= MAX_PATH) return FALSE;
    CRegistryKey direct(HKEY_LOCAL_MACHINE, key, FALSE, KEY_READ);
    if (direct.IsOpen()) {
        strOut = direct.QueryString(lpszValueName, L"", URL_READ_LIMIT);
    } else {
        CHklmRegistryKey redirected(key);
        if (!redirected.IsOpen()) {
            log.Print(L"can't open resigtry. (%s)\n", static_cast<LPCWSTR>(key));
            return FALSE;
        }
        strOut = redirected.QueryString(lpszValueName, L"", URL_READ_LIMIT);
    }
    if (strOut.IsEmpty()) {
        log.Print(L"error : %d\n", GetLastError());
        log.Print(L"can't query value resigtry. (%s)\n", lpszValueName);
        return FALSE;
    }
    return TRUE;
}

}  // namespace

BOOL GetNewInkOrderURL(LPCWSTR lpszValueName, LPCWSTR lpszDriver, int, CWStr& strOut) {
    CTraceLog log(L"GetNewInkOrderURL() : start");
    return ReadIoUrl(log, lpszValueName, lpszDriver, strOut);
}

BOOL GetSmrtQuorilIntroURL(LPCWSTR, LPCWSTR lpszDriver, int, CWStr& strOut) {
    CTraceLog log(L"GetSmrtQuorilIntroURL() : start");
    return ReadIoUrl(log, L"INK_IntroURL", lpszDriver, strOut);
}
