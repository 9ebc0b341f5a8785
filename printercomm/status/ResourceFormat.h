// Formatting with format strings taken from a resource library. Such a format is outside
// input: it is used only when its conversions are exactly the arguments the caller passes.
#pragma once
#include <windows.h>
#include "CWStr.h"

// TRUE when the format's conversions, in order, are those of lpszKinds: 's' a wide text,
// 'd' an int (d, i, u, x, X). Flags, a width and a precision are allowed; "%%" is no
// conversion; any other conversion (also '*' widths and size modifiers) refuses the format.
BOOL FormatMatches(LPCWSTR lpszFormat, const char* lpszKinds);

// Formats into strOut after FormatMatches; on a refused format strOut is emptied and
// FALSE returned.
BOOL FormatResourceString(CWStr& strOut, LPCWSTR lpszFormat, const char* lpszKinds, ...);
