// The condition table of the status window: from the current layout and the condition word
// (job state | status kind, with flags) to the next layout, or 0 to close the window.
#pragma once
#include <windows.h>

enum : DWORD {
    COND_STATUS_NORMAL = 0x1,
    COND_STATUS_ERROR = 0x2,
    COND_JOB_READY = 0x100,
    COND_JOB_PRINTING = 0x200,
    COND_JOB_WAITING = 0x400,
    COND_NEED_POPUP = 0x10000,
    COND_SAME_STATUS = 0x20000,
    COND_HELP_OPEN = 0x100000,
};

struct ConditionRow {
    int iCurrentType;   // -1: any; 0 ends the table
    DWORD dwCondition;  // condition word (low 16 bits) and flags
    int iNewType;       // 0: close the window
};

extern const ConditionRow ConditionTable[15];

// What the flags of a row test.
struct ConditionFlags {
    BOOL bPopup;       // the window was opened as (or made) a popup
    BOOL bSameStatus;  // the status number equals the last one checked
    BOOL bHelpOpen;    // the tips' help window is alive
};

// Index of the first row that matches, -1 when none does.
int FindConditionRow(int iCurrentType, DWORD dwCondition, const ConditionFlags& flags);
