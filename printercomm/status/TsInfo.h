// Troubleshooting help that fits a status: what the status window offers for it.
#pragma once
#include <windows.h>
#include "CWStr.h"

constexpr DWORD TROUBLESHOOT_TYPE_NONE = 0;
constexpr DWORD TROUBLESHOOT_TYPE_URL = 1;
constexpr DWORD TROUBLESHOOT_TYPE_TEXT = 2;      // help resource (RCDATA) of the resource library
constexpr DWORD TROUBLESHOOT_TYPE_UTILITY = 3;   // the ink replacement utility
constexpr DWORD TROUBLESHOOT_TYPE_WINDOW = 4;    // the ink replacement window, with an index
constexpr DWORD TROUBLESHOOT_TYPE_SETUP = 5;     // the setup utility
constexpr DWORD TROUBLESHOOT_TYPE_PAPERJAM = 6;  // the paper jam window

struct TsInfo {
    DWORD dwType = TROUBLESHOOT_TYPE_NONE;
    CWStr strText;
    HRSRC hResource = nullptr;
    WORD wReplaceIndex = 0;
};
