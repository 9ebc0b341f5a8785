// The ink shop and the ordering service: the shop and introduction addresses of the driver's
// IO_URL key, a printer's ink tank type, and opening the shop's ink-order page in the browser.
#pragma once
#include <windows.h>

#include "CWStr.h"

// The kind argument callers pass to the address readers (it has no effect).
inline constexpr int kUrlByDriverName = 2;

// The IO_URL value (INK_OrderURL or INK_SmartURL) of the driver; TRUE when not empty. The out
// text is cleared first.
BOOL GetNewInkOrderURL(LPCWSTR lpszValueName, LPCWSTR lpszDriver, int iKind, CWStr& strOut);
// The same, always for INK_IntroURL whatever value name is passed.
BOOL GetSmrtQuorilIntroURL(LPCWSTR lpszValueName, LPCWSTR lpszDriver, int iKind, CWStr& strOut);
// The printer's InkTankType driver definition; TRUE when not empty.
BOOL GetInkTankType(LPCWSTR lpszValueName, LPCWSTR lpszPrinter, int iKind, CWStr& strOut);

// TRUE when the address begins with "http://" or "https://" (letter case ignored) and holds no
// blank, quote or control character.
BOOL IsWebAddress(LPCWSTR lpszUrl);
// The address OpenBuyNowURL opens: string 31085 (when not empty), the driver's INK_OrderURL and
// the suffix joined; empty when the shop address is missing or the result is no web address.
CWStr GetBuyNowAddress(LPCWSTR lpszDriver, LPCWSTR lpszSuffix);
// Opens the shop's ink-order page for the printer information's driver after asking the user
// (unless the model profile's BuyInkMsgDlg is 0). The suffix (may be null) is the ink-status
// text of the status. Nothing opens without a web address. Returns 0.
int OpenBuyNowURL(HWND hOwner, LPCWSTR lpszSuffix);
