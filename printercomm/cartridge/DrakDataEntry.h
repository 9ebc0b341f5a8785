// The driver data file's table of cartridges, section "DRAK": keys "BLACK%02d" and
// "COLOR%02d" numbered from 0 without gaps, each a hex-encoded text "IC1,IC2,name".
#pragma once
#include <windows.h>

#include "CWStr.h"

// String that stands for the character '@' in an entry's name.
constexpr UINT IDS_DRAK_AT_SIGN = 30696;
// Type names of the n-th black and colour entry.
constexpr UINT IDS_DRAK_BLACK_TYPE = 30780;
constexpr UINT IDS_DRAK_COLOR_TYPE = 30800;

struct DrakDataEntry {
    DWORD dwIC1 = 0;
    DWORD dwIC2 = 0;
    CWStr strName;
};

// Decodes pairs of hex digits into one character each ('@' becomes string 30696), at most 259
// characters; an odd count of digits gives an empty text.
CWStr ParseHexText(LPCWSTR lpszHex);
// Reads and decodes one entry: 1 found, 0 absent or empty.
int GetInfoFileDRAKData(LPCWSTR lpszDataFile, LPCWSTR lpszKey, DrakDataEntry& entry);

// The cartridge with the chip's IC1 and IC2: its name and the string id of its type. A colour
// entry that matches wins over a black one. FALSE when none matches.
BOOL FindDrakCartridge(LPCWSTR lpszDataFile, DWORD dwIC1, DWORD dwIC2, CWStr& strName, UINT& uTypeId);
