// Comparisons of texts that must be equal as they stand: ordinal, code unit by code unit over
// the whole length, so that characters without linguistic weight (a soft hyphen, some combining
// marks), which lstrcmpW and lstrcmpiW pass over, still make two texts differ.
#pragma once
#include <windows.h>

// TRUE when both texts are equal; case counts. A null text equals only a null one.
bool IsSameText(LPCWSTR a, LPCWSTR b);
// As IsSameText with letters compared without regard to case (the system's ordinal case folding).
bool IsSameTextNoCase(LPCWSTR a, LPCWSTR b);
