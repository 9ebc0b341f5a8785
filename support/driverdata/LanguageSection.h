// The language choice of a model profile: its section "Language" lists language sections
// with the primary and sub-language of a Windows language identifier (hexadecimal); the
// chosen section names the resource library ("ResDll", beside the profile) and other
// per-language keys.
#pragma once
#include <windows.h>

#include "CWStr.h"

// The chosen section for the user's language; its length (0 or more) on success, -1 without
// a profile path, -3 without memory, -4 when the buffer (cbOut bytes) is too small (the bytes
// needed in *pcbNeeded). An empty name means no language section has its library present.
int GetLanguageSection(LPWSTR lpszOut, DWORD cbOut, LPCWSTR lpszProfile, DWORD* pcbNeeded = nullptr);
// The same for a given language identifier.
int GetLanguageSectionFor(LANGID wLangId, LPWSTR lpszOut, DWORD cbOut, LPCWSTR lpszProfile, DWORD* pcbNeeded = nullptr);
// "ResDll" of the chosen section: 0 when found, -1 otherwise.
int GetResDllName(LPWSTR lpszOut, DWORD cbOut, LPCWSTR lpszProfile);
// Any key of the chosen section: 0 when found, -1 otherwise.
int GetLangProfileString(LPCWSTR lpszKey, LPWSTR lpszOut, DWORD cbOut, LPCWSTR lpszProfile);
// A file beside the profile: the profile path up to its last backslash followed by the name;
// empty when the profile path has no backslash or the path would not fit 260 characters.
CWStr ProfileFolderFile(LPCWSTR lpszProfile, LPCWSTR lpszFile);
