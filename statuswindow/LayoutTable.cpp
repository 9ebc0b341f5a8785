#include "LayoutTable.h"

#include "StatusWindowDefs.h"

const LayoutRow LayoutTable[4] = {
    // type, button layout, status message, progress, support, ink tank, buttons, tips,
    // ink tank state, buttons state, button texts, minimisable
    {KLV_DLGTYPE_POPUP, 1, {1, 1}, {0, 0}, {1, 1}, {1, 1}, {1, 1}, {0, 0}, 1, 1, TRUE, FALSE},
    {KLV_DLGTYPE_DETAIL, 2, {1, 1}, {0, 0}, {1, 1}, {1, 1}, {1, 1}, {0, 0}, 2, 2, TRUE, FALSE},
    {KLV_DLGTYPE_PROGRESS, 1, {0, 0}, {1, 1}, {1, 1}, {1, 1}, {0, 0}, {1, 1}, 1, 3, FALSE, TRUE},
    {KLV_DLGTYPE_HIDEPROGRESS, 1, {0, 0}, {1, 0}, {1, 0}, {1, 0}, {0, 0}, {1, 0}, 4, 4, FALSE, TRUE},
};

const LayoutRow& LayoutOf(int iType) {
    for (const LayoutRow& row : LayoutTable) {
        if (row.iType == iType) return row;
    }
    return LayoutTable[1];
}
