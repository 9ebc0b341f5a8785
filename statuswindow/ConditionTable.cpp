/*
 * Picks the next window layout by scanning a rule table from the top and taking the first row that
 * fits. Row order is therefore part of the logic: a row with an extra flag must stand before the
 * plainer row for the same condition. Layout 4 with condition 0x402 stays 4 while the status is
 * unchanged, and otherwise falls to the next row and becomes 1.
 */
#include "ConditionTable.h"

#include "StatusWindowDefs.h"

const ConditionRow ConditionTable[15] = {
    {KLV_DLGTYPE_DETAIL, COND_NEED_POPUP | COND_JOB_WAITING | COND_STATUS_NORMAL, KLV_DLGTYPE_HIDEPROGRESS},
    {KLV_DLGTYPE_PROGRESS, COND_NEED_POPUP | COND_JOB_WAITING | COND_STATUS_NORMAL, KLV_DLGTYPE_HIDEPROGRESS},
    {KLV_DLGTYPE_HIDEPROGRESS, COND_JOB_WAITING | COND_STATUS_NORMAL, KLV_DLGTYPE_HIDEPROGRESS},
    {KLV_DLGTYPE_HIDEPROGRESS, COND_SAME_STATUS | COND_JOB_WAITING | COND_STATUS_ERROR, KLV_DLGTYPE_HIDEPROGRESS},
    {KLV_DLGTYPE_HIDEPROGRESS, COND_JOB_WAITING | COND_STATUS_ERROR, KLV_DLGTYPE_POPUP},
    {KLV_DLGTYPE_POPUP, COND_JOB_WAITING | COND_STATUS_ERROR, KLV_DLGTYPE_POPUP},
    {-1, COND_HELP_OPEN | COND_NEED_POPUP | COND_JOB_READY | COND_STATUS_NORMAL, KLV_DLGTYPE_HIDEPROGRESS},
    {-1, COND_NEED_POPUP | COND_JOB_READY | COND_STATUS_NORMAL, KLV_DLGTYPE_CLOSE},
    {-1, COND_JOB_READY | COND_STATUS_NORMAL, KLV_DLGTYPE_DETAIL},
    {-1, COND_JOB_READY | COND_STATUS_ERROR, KLV_DLGTYPE_DETAIL},
    {-1, COND_JOB_PRINTING | COND_STATUS_NORMAL, KLV_DLGTYPE_PROGRESS},
    {-1, COND_JOB_PRINTING | COND_STATUS_ERROR, KLV_DLGTYPE_POPUP},
    {-1, COND_JOB_WAITING | COND_STATUS_NORMAL, KLV_DLGTYPE_DETAIL},
    {-1, COND_JOB_WAITING | COND_STATUS_ERROR, KLV_DLGTYPE_DETAIL},
    {0, 0, 0},
};

int FindConditionRow(int iCurrentType, DWORD dwCondition, const ConditionFlags& flags) {
    for (int i = 0; ConditionTable[i].iCurrentType != 0; ++i) {
        const ConditionRow& row = ConditionTable[i];
        if (row.iCurrentType != -1 && row.iCurrentType != iCurrentType) continue;
        // The row's flag bits are masked off but dwCondition is not, so a caller that passes flag
        // bits in it matches nothing.
        if ((row.dwCondition & 0xFFFF) != dwCondition) continue;
        // A flag in a row demands that the state is set; a row without it accepts both.
        if ((row.dwCondition & COND_NEED_POPUP) && !flags.bPopup) continue;
        if ((row.dwCondition & COND_SAME_STATUS) && !flags.bSameStatus) continue;
        if ((row.dwCondition & COND_HELP_OPEN) && !flags.bHelpOpen) continue;
        return i;
    }
    return -1;
}
