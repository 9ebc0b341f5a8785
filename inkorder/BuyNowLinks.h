// The ink shop's and the ordering service's addresses of a driver, read from its IO_URL key.
#pragma once
#include <windows.h>

#include "CWStr.h"

// The value (INK_OrderURL or INK_SmartURL) of the driver's "software\Zorva\<driver> IO_URL" key
// below HKEY_LOCAL_MACHINE (directly, else through the driver's registry library), read within
// 260 bytes. TRUE when it is not empty; strOut is emptied first. The kind has no effect.
BOOL GetNewInkOrderURL(LPCWSTR lpszValueName, LPCWSTR lpszDriver, int iKind, CWStr& strOut);
// The same for the introduction page: always the value INK_IntroURL, whatever name is given.
BOOL GetSmrtQuorilIntroURL(LPCWSTR lpszValueName, LPCWSTR lpszDriver, int iKind, CWStr& strOut);
