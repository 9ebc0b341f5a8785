/*
 * Looks through the text and the caption for right-to-left characters and, when either has one,
 * adds the reading and alignment flags before the box is run.
 */
#include "RtlMessageBox.h"

#include <climits>
#include <cwchar>
#include <memory>
#include <new>

#include "CBaseDlg.h"

BOOL HasRightToLeftChars(LPCWSTR lpszText) {
    if (!lpszText) return FALSE;
    size_t cch = wcsnlen(lpszText, INT_MAX);
    // GetStringTypeExW takes the length as an int, so a text too long for one counts as having no
    // right-to-left characters.
    if (cch == 0 || cch >= INT_MAX) return FALSE;
    std::unique_ptr<WORD[]> types(new (std::nothrow) WORD[cch]);
    if (!types) return FALSE;
    if (GetStringTypeExW(GetSystemDefaultLCID(), CT_CTYPE2, lpszText, static_cast<int>(cch), types.get()) != 1) {
        return FALSE;
    }
    for (size_t i = 0; i < cch; ++i) {
        // CT_CTYPE2 gives one exclusive class per character, not a set of bits, hence the plain
        // comparison.
        if (types[i] == C2_RIGHTTOLEFT) return TRUE;
    }
    return FALSE;
}

UINT RtlMessageBoxType(LPCWSTR lpszText, LPCWSTR lpszCaption, UINT uType) {
    if (HasRightToLeftChars(lpszText) || HasRightToLeftChars(lpszCaption)) uType |= MB_RTLREADING | MB_RIGHT;
    return uType;
}

int RtlMessageBox(HWND hOwner, LPCWSTR lpszText, LPCWSTR lpszCaption, UINT uType) {
    return CBaseDlg::RunMessageBox(hOwner, lpszText, lpszCaption, RtlMessageBoxType(lpszText, lpszCaption, uType));
}
