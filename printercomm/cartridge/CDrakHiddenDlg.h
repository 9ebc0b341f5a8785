// Base of the hidden modeless dialogs of the cartridge checks (template 107 of the resource
// library): their window only takes worker messages and hosts the checks' nested runs. A
// check ends the dialog with its value, which ends the modeless loop.
#pragma once
#include <windows.h>

#include "CBaseDlg.h"

// The hidden dialog of the checks in the resource library.
constexpr WORD IDD_DRAK_WAIT = 107;

class CDrakHiddenDlg : public CBaseDlg {
public:
    int Run() override { return RunModeless(); }

protected:
    CDrakHiddenDlg() { m_wTemplateId = IDD_DRAK_WAIT; }

    // Sets the ended flag; with a window, ends the modeless loop with the value.
    void End(int iValue) {
        m_bEnded = TRUE;
        if (m_hWnd) EndModeless(iValue);
    }

    BOOL m_bEnded = FALSE;
};
