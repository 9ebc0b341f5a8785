/*
 * Compares two texts through one helper that settles null pointers itself, because
 * CompareStringOrdinal fails on them.
 */
#include "OrdinalText.h"

namespace {

bool SameOrdinal(LPCWSTR a, LPCWSTR b, BOOL bIgnoreCase) {
    if (!a || !b) return a == b;
    return CompareStringOrdinal(a, -1, b, -1, bIgnoreCase) == CSTR_EQUAL;
}

}  // namespace

bool IsSameText(LPCWSTR a, LPCWSTR b) { return SameOrdinal(a, b, FALSE); }

bool IsSameTextNoCase(LPCWSTR a, LPCWSTR b) { return SameOrdinal(a, b, TRUE); }
