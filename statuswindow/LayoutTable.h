// The layout table of the status window: which panes each layout shows and enables, the
// layout states of the ink tank and buttons panes, and the frame's close and minimise state.
#pragma once
#include <windows.h>

struct PaneState {
    BOOL bShow;
    BOOL bEnable;
};

struct LayoutRow {
    int iType;
    int iButtonLayout;  // the status message pane's button layout
    PaneState statusMessage, progress, support, inkTank, buttons, tips;
    int iInkTankState;
    int iButtonsState;
    BOOL bButtonTexts;  // the buttons pane gets the kept main and sub button texts
    BOOL bMinimizable;  // SC_CLOSE greyed, SC_MINIMIZE enabled, WS_MINIMIZEBOX; else SC_CLOSE
                        // follows the main button, SC_MINIMIZE greyed, no minimise box
};

extern const LayoutRow LayoutTable[4];

// The row of a layout; the detail row for any value other than 1, 3 and 4.
const LayoutRow& LayoutOf(int iType);
