// The progress record of the job that a progress meter follows (plain data, copied whole).
#pragma once
#include <windows.h>

// Characters of each text field, with the NUL.
constexpr int kProgressTextChars = 64;

struct ProgressData {
    DWORD dwJobId;                         // spooler job id
    DWORD dwParam;                         // option given with the job; non-zero: show its progress
    WCHAR szDocument[kProgressTextChars];  // document name
    WORD wPaperIds[3];                     // paper-setting identifiers
    WCHAR szPaperSource[kProgressTextChars];
    WCHAR szMediaType[kProgressTextChars];
    WCHAR szPaperSize[kProgressTextChars];
    DWORD dwJobStatus;  // 0x10 paused, 0x08 pause and resume impossible
    DWORD dwSheets[2];
    DWORD dwProgress[2];  // done, total
    BOOL bTimeValid;
    DWORD dwTime;            // seconds
    BYTE abHostInfo[34];     // length, m1, 32 data bytes
    DWORD dwHostInfoResult;  // result of the host-information read
};
