/*
 * Checks a format string against the expected argument kinds before any argument is read through
 * it. FormatMatches walks the text and lets ConversionKind classify each conversion;
 * FormatResourceString formats only after a match.
 */
#include "ResourceFormat.h"
#include <cstdarg>
#include <cwchar>

namespace {

// The kind of the conversion at p (just after '%'): 's', 'd', '%' or 0; p moves past it.
char ConversionKind(LPCWSTR& p) {
    while (*p == L'-' || *p == L'+' || *p == L'0' || *p == L' ' || *p == L'#') {
        ++p;
    }
    while (iswdigit(*p)) {
        ++p;
    }
    if (*p == L'.') {
        ++p;
        while (iswdigit(*p)) {
            ++p;
        }
    }
    const wchar_t ch = *p;
    // The terminator is not stepped over, so a trailing '%' cannot carry the caller's walk past
    // the end.
    if (ch == L'\0') {
        return 0;
    }
    ++p;
    switch (ch) {
    case L's': return 's';
    case L'd':
    case L'i':
    case L'u':
    case L'x':
    case L'X': return 'd';
    case L'%': return '%';
    default: return 0;
    }
}

}  // namespace

BOOL FormatMatches(LPCWSTR lpszFormat, const char* lpszKinds) {
    if (lpszFormat == nullptr) {
        return FALSE;
    }
    const char* pKind = lpszKinds;
    for (LPCWSTR p = lpszFormat; *p != L'\0';) {
        if (*p++ != L'%') {
            continue;
        }
        const char kind = ConversionKind(p);
        if (kind == '%') {
            continue;
        }
        if (kind == 0 || *pKind != kind) {
            return FALSE;
        }
        ++pKind;
    }
    // Leftover kinds refuse the format too: for "sd", "%s: %d%%" matches but "%s" does not.
    return *pKind == '\0';
}

BOOL FormatResourceString(CWStr& strOut, LPCWSTR lpszFormat, const char* lpszKinds, ...) {
    strOut.Empty();
    if (!FormatMatches(lpszFormat, lpszKinds)) {
        return FALSE;
    }
    va_list args;
    va_start(args, lpszKinds);
    strOut.FormatV(lpszFormat, args);
    va_end(args);
    return TRUE;
}
