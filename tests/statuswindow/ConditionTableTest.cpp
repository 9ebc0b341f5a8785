// The condition table and the layout table as data: every row of the condition table is
// reached by the condition it names, and the layouts show and enable what the window needs.
#include <gtest/gtest.h>

#include "ConditionTable.h"
#include "LayoutTable.h"
#include "StatusWindowDefs.h"

namespace {

// One input for FindConditionRow with the row it must find and the layout that row leads to. The
// row is an index into ConditionTable, so inserting or moving a row there means renumbering the
// cases.
struct ConditionCase {
    const char* name;
    int iCurrentType;
    DWORD dwCondition;
    ConditionFlags flags;  // popup, same status, help open
    int iRow;
    int iNewType;
};

// A condition word joins one job state with one status state; these are the six possible pairs.
constexpr DWORD kWaitingNormal = COND_JOB_WAITING | COND_STATUS_NORMAL;
constexpr DWORD kWaitingError = COND_JOB_WAITING | COND_STATUS_ERROR;
constexpr DWORD kReadyNormal = COND_JOB_READY | COND_STATUS_NORMAL;
constexpr DWORD kReadyError = COND_JOB_READY | COND_STATUS_ERROR;
constexpr DWORD kPrintingNormal = COND_JOB_PRINTING | COND_STATUS_NORMAL;
constexpr DWORD kPrintingError = COND_JOB_PRINTING | COND_STATUS_ERROR;

// Some cases differ in a single input, which shows what decides. Rows 0 and 12 both have the
// detail layout with jobs waiting and a normal status: with the popup flag the window hides,
// without it detail stays. Rows 3 and 4 differ in the same-status flag: a known error leaves the
// window hidden, a new one brings up the popup.
const ConditionCase kCases[] = {
    {"popup detail with jobs waiting hides",
     KLV_DLGTYPE_DETAIL,
     kWaitingNormal,
     {1, 0, 0},
     0,
     KLV_DLGTYPE_HIDEPROGRESS},
    {"popup progress with jobs waiting hides",
     KLV_DLGTYPE_PROGRESS,
     kWaitingNormal,
     {1, 0, 0},
     1,
     KLV_DLGTYPE_HIDEPROGRESS},
    {"hidden stays hidden while normal",
     KLV_DLGTYPE_HIDEPROGRESS,
     kWaitingNormal,
     {0, 0, 0},
     2,
     KLV_DLGTYPE_HIDEPROGRESS},
    {"hidden stays hidden with the same error",
     KLV_DLGTYPE_HIDEPROGRESS,
     kWaitingError,
     {0, 1, 0},
     3,
     KLV_DLGTYPE_HIDEPROGRESS},
    {"hidden pops up with a new error", KLV_DLGTYPE_HIDEPROGRESS, kWaitingError, {0, 0, 0}, 4, KLV_DLGTYPE_POPUP},
    {"popup stays popup with an error", KLV_DLGTYPE_POPUP, kWaitingError, {0, 0, 0}, 5, KLV_DLGTYPE_POPUP},
    {"finished popup with help open hides", KLV_DLGTYPE_POPUP, kReadyNormal, {1, 0, 1}, 6, KLV_DLGTYPE_HIDEPROGRESS},
    {"finished popup closes", KLV_DLGTYPE_PROGRESS, kReadyNormal, {1, 0, 0}, 7, KLV_DLGTYPE_CLOSE},
    {"no jobs, normal: detail", KLV_DLGTYPE_POPUP, kReadyNormal, {0, 0, 1}, 8, KLV_DLGTYPE_DETAIL},
    {"no jobs, error: detail", KLV_DLGTYPE_DETAIL, kReadyError, {1, 0, 0}, 9, KLV_DLGTYPE_DETAIL},
    {"printing, normal: progress", KLV_DLGTYPE_DETAIL, kPrintingNormal, {1, 0, 0}, 10, KLV_DLGTYPE_PROGRESS},
    {"printing, error: popup", KLV_DLGTYPE_PROGRESS, kPrintingError, {0, 1, 0}, 11, KLV_DLGTYPE_POPUP},
    {"jobs waiting, normal, no popup: detail", KLV_DLGTYPE_DETAIL, kWaitingNormal, {0, 0, 0}, 12, KLV_DLGTYPE_DETAIL},
    {"jobs waiting, error in detail: detail", KLV_DLGTYPE_DETAIL, kWaitingError, {1, 1, 1}, 13, KLV_DLGTYPE_DETAIL},
};

TEST(ConditionTableTest, EveryRowIsReachedByItsCondition) {
    for (const ConditionCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const int iRow = FindConditionRow(c.iCurrentType, c.dwCondition, c.flags);
        // The row is checked besides the layout because several rows lead to the same one: rows 0
        // to 3 and row 6 all hide the window, so the layout alone would not show which of them was
        // found.
        EXPECT_EQ(c.iRow, iRow);
        // A negative row means that none was found and must not be used as an index. The assertion
        // ends the test, so later cases are not tried.
        ASSERT_GE(iRow, 0);
        EXPECT_EQ(c.iNewType, ConditionTable[iRow].iNewType);
    }
}

// Goes through all 192 inputs: 4 layouts, 3 job states, 2 status states and 8 flag sets. It asks
// only that some row is found; which one is the matter of the cases above.
TEST(ConditionTableTest, EveryConditionWordFindsARowInEveryLayout) {
    for (int iType = 1; iType <= 4; ++iType) {
        for (DWORD dwJob : {COND_JOB_READY, COND_JOB_PRINTING, COND_JOB_WAITING}) {
            for (DWORD dwStatus : {COND_STATUS_NORMAL, COND_STATUS_ERROR}) {
                for (int iFlags = 0; iFlags < 8; ++iFlags) {
                    // Bit 0 is popup, bit 1 same status and bit 2 help open, so 5 gives {1, 0, 1}.
                    const ConditionFlags flags{iFlags & 1, (iFlags >> 1) & 1, (iFlags >> 2) & 1};
                    EXPECT_GE(FindConditionRow(iType, dwJob | dwStatus, flags), 0);
                }
            }
        }
    }
    // The row behind the fourteen used ones, 0 to 13, has current type 0, which is none of the
    // types tried above.
    EXPECT_EQ(0, ConditionTable[14].iCurrentType);
}

// The whole layout table, row by row and field by field.
TEST(LayoutTableTest, EveryRowAsAWhole) {
    constexpr PaneState on{TRUE, TRUE}, off{FALSE, FALSE}, shownDisabled{TRUE, FALSE};
    // type, button layout, status message, progress, support, ink tank, buttons, tips, ink tank
    // state, buttons state, button texts, minimisable
    const LayoutRow expected[] = {
        {KLV_DLGTYPE_POPUP, 1, on, off, on, on, on, off, 1, 1, TRUE, FALSE},
        {KLV_DLGTYPE_DETAIL, 2, on, off, on, on, on, off, 2, 2, TRUE, FALSE},
        {KLV_DLGTYPE_PROGRESS, 1, off, on, on, on, off, on, 1, 3, FALSE, TRUE},
        {KLV_DLGTYPE_HIDEPROGRESS, 1, off, shownDisabled, shownDisabled, shownDisabled, off, shownDisabled, 4, 4, FALSE,
         TRUE},
    };
    auto same = [](const PaneState& a, const PaneState& b) { return a.bShow == b.bShow && a.bEnable == b.bEnable; };
    for (const LayoutRow& e : expected) {
        SCOPED_TRACE(e.iType);
        const LayoutRow& row = LayoutOf(e.iType);
        // LayoutOf answers an unknown type with the detail row, so this comparison is what shows
        // that the type has a row of its own.
        EXPECT_EQ(e.iType, row.iType);
        EXPECT_EQ(e.iButtonLayout, row.iButtonLayout);
        EXPECT_TRUE(same(e.statusMessage, row.statusMessage)) << "status message";
        EXPECT_TRUE(same(e.progress, row.progress)) << "progress";
        EXPECT_TRUE(same(e.support, row.support)) << "support";
        EXPECT_TRUE(same(e.inkTank, row.inkTank)) << "ink tank";
        EXPECT_TRUE(same(e.buttons, row.buttons)) << "buttons";
        EXPECT_TRUE(same(e.tips, row.tips)) << "tips";
        EXPECT_EQ(e.iInkTankState, row.iInkTankState);
        EXPECT_EQ(e.iButtonsState, row.iButtonsState);
        // Compared as truth values, so any nonzero value counts as TRUE.
        EXPECT_EQ(e.bButtonTexts != FALSE, row.bButtonTexts != FALSE);
        EXPECT_EQ(e.bMinimizable != FALSE, row.bMinimizable != FALSE);
    }
}

TEST(LayoutTableTest, PanesOfEachLayout) {
    const LayoutRow& popup = LayoutOf(KLV_DLGTYPE_POPUP);
    const LayoutRow& detail = LayoutOf(KLV_DLGTYPE_DETAIL);
    const LayoutRow& progress = LayoutOf(KLV_DLGTYPE_PROGRESS);
    const LayoutRow& hidden = LayoutOf(KLV_DLGTYPE_HIDEPROGRESS);
    // Popup and detail show the same panes; the button layout and the ink tank state, checked
    // after the loop, set them apart.
    for (const LayoutRow* row : {&popup, &detail}) {
        EXPECT_TRUE(row->statusMessage.bShow && row->buttons.bShow && row->inkTank.bShow);
        // Fails as soon as one of the two panes is shown.
        EXPECT_FALSE(row->progress.bShow || row->tips.bShow);
        EXPECT_FALSE(row->bMinimizable);
        EXPECT_TRUE(row->bButtonTexts);
    }
    EXPECT_EQ(1, popup.iButtonLayout);
    EXPECT_EQ(2, detail.iButtonLayout);
    EXPECT_EQ(2, detail.iInkTankState);
    EXPECT_TRUE(progress.progress.bShow && progress.progress.bEnable && progress.tips.bShow);
    EXPECT_FALSE(progress.statusMessage.bShow || progress.buttons.bShow);
    EXPECT_TRUE(progress.bMinimizable);
    // The hidden layout keeps the progress panes shown but disabled.
    EXPECT_TRUE(hidden.progress.bShow && hidden.inkTank.bShow && hidden.tips.bShow);
    EXPECT_FALSE(hidden.progress.bEnable || hidden.inkTank.bEnable || hidden.tips.bEnable || hidden.support.bEnable);
    EXPECT_EQ(4, hidden.iButtonsState);
    // Any other value is the detail layout.
    EXPECT_EQ(&detail, &LayoutOf(7));
    // Addresses are compared here and above, so the fallback must be the detail row itself and not
    // a copy with equal contents.
    EXPECT_EQ(&detail, &LayoutOf(0));
}

}  // namespace
