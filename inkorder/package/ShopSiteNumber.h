// The shop's site number of the version-2 package popup: from a data file in the common
// application data folder, else the local machine's registry (native view, then the 32-bit
// view), else the model profile. Any local user can write the data file, so only a number of
// digits is taken from any source.
#pragma once
#include <windows.h>

#include "CWStr.h"

// TRUE for a non-empty text of the digits 0 to 9 only.
BOOL IsSiteNumber(LPCWSTR lpszText);

// The site number; empty when no source gives one. The profile is read only when a section
// and a profile are given.
CWStr GetQuorilJpSiteNo(LPCWSTR lpszSection, LPCWSTR lpszProfile);
