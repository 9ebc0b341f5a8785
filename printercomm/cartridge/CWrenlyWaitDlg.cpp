/*
 * Works out, slot by slot, whether the cartridges carry the maker's logo and, if allowed, asks the
 * user about those that do not. DoModal clears the outcome members and gets OnInitDialog run,
 * through WM_INITDIALOG or by a direct call without a window. OnInitDialog takes the flags from
 * the printer status or, when that has no logo result, from the chips, and passes them to
 * DispError, which fills the entries and sets the answer. Callers must read the error, entries and
 * answer afterwards, since DoModal returns 1 whatever happened.
 */
#include "CWrenlyWaitDlg.h"

#include "CCheckGenuineCartridge.h"
#include "CDrakCheckDlg.h"
#include "CDrakFY06WrDlg.h"
#include "CTraceLog.h"
#include "DrakIIStatusCheck.h"
#include "DrakStatusCheck.h"
#include "LogoCheck.h"
#include "ModuleState.h"
#include "NationDialogTable.h"
#include "PrinterFunctions.h"

CWrenlyWaitDlg::CWrenlyWaitDlg(BOOL bShow) : m_bShow(bShow) {}

int CWrenlyWaitDlg::DoModal(LPCWSTR lpszPrinter) {
    CTraceLog log(L"CWrenlyWaitDlg::DoModal");
    m_iError = 0;
    m_strPrinter = lpszPrinter;
    if (m_strPrinter.IsEmpty()) {
        m_iError = GENUINE_ERR_NO_PRINTER;
        return 1;
    }
    m_bAnyError = FALSE;
    m_iAnswer = 1;
    m_Entries = {};
    if (m_bShow) {
        // Without a window the check still runs, but clearing m_bShow first also suppresses the
        // warning and makes the chip reads windowless.
        if (RunModeless() == -1 && !m_hWnd) {
            log.Print(L"Failed to create dialog window\n");
            m_bShow = FALSE;
            OnInitDialog();
        }
    } else {
        log.Print(L"Not create window\n");
        OnInitDialog();
    }
    return 1;
}

INT_PTR CWrenlyWaitDlg::WindowProc(HWND, UINT uMsg, WPARAM, LPARAM) {
    if (uMsg != WM_INITDIALOG) return 0;
    // Only a failed check is ended here; every path through DispError calls End itself.
    if (!OnInitDialog()) End(1);
    return 1;
}

BOOL CWrenlyWaitDlg::OnInitDialog() {
    CTraceLog log(L"CWrenlyWaitDlg::OnInitDialog");
    m_bEnded = FALSE;
    DrakStatusCheck status;
    status.SetUseWindow(m_bShow);
    if (status.CheckPrnStatus(m_strPrinter, 0) != DRAK_OK) {
        m_iError = GENUINE_ERR_STATUS;
        return FALSE;
    }
    PrinterStatusData data;
    if (status.GetStatus() && status.GetStatus()->GetStatusBuffer(&data)) {
        // The status keeps the cartridge codes first and the colour codes from index kMaxInks on.
        // Only low bytes are kept, so a code 0x0123 becomes 0x23.
        for (int i = 0; i < kCartridgeSlots; ++i) {
            m_Entries[i].m1 = static_cast<BYTE>(data.wCodeSlots[i] & 0xFF);
            m_Entries[i].m2 = static_cast<BYTE>(data.wCodeSlots[kMaxInks + i] & 0xFF);
            log.Print(L"Ink field m1 = %#x, m2 = %#x\n", m_Entries[i].m1, m_Entries[i].m2);
        }
    }
    LONG lRc = status.GetRCFlag();
    // Unknown (-1) or empty RC flags mean all six slots. A value such as 0x40, with bits only
    // above the six, ends in GENUINE_ERR_NO_SLOT instead.
    if (lRc == -1 || lRc == 0) lRc = 0x3F;
    if ((lRc & 0x3F) == 0) {
        m_iError = GENUINE_ERR_NO_SLOT;
        return FALSE;
    }
    const LONG lLogo = status.GetLogoResult();
    SlotFlags flags{};
    if (lLogo == -1) {
        DrakIIStatusCheck chips;
        chips.SetUseWindow(m_bShow);
        // TRUE lets the chip check read all slots when the RC flags are unknown there too.
        if (chips.CheckComInkStatus(m_strPrinter, 1, TRUE) != DRAK_OK) {
            m_iError = GENUINE_ERR_CHIPS;
            return FALSE;
        }
        flags = chips.GetLogoErrors();
    } else {
        CheckLOGOflagErr(lLogo, static_cast<DWORD>(lRc) & 0x3F, flags);
    }
    DispError(flags);
    return TRUE;
}

void CWrenlyWaitDlg::ChooseWarning(int& iVariant, int& iHelp) const {
    iVariant = -1;
    iHelp = 0;
    // Leaving here keeps variant -1 and help 0, which DispError hands to ChooseVariant as they
    // are.
    if (GetPrivateProfileIntW(L"DRAK", L"MKIWT", 0, pBaseInfo->ProfileName) != 1 || !pModelSettings->IsWinNT) return;
    const int iNation = GetNation();
    if (iNation == -1) return;
    const NationDialogRow& row = FindNationRow(iNation);
    iVariant = row.iVariant;
    iHelp = row.iHelp;
}

void CWrenlyWaitDlg::DispError(const SlotFlags& flags) {
    CTraceLog log(L"CWrenlyWaitDlg::DispError");
    if (m_bEnded) {
        End(1);
        return;
    }
    m_bAnyError = FALSE;
    for (int i = 0; i < kCartridgeSlots; ++i) {
        // Only the value 1 counts as a logo error; any other flag is stored as 0.
        m_Entries[i].dwLogoError = flags[i] == 1 ? 1 : 0;
        if (flags[i] == 1) m_bAnyError = TRUE;
    }
    m_iAnswer = 1;
    if (!m_bAnyError) {
        log.Print(L"Check result : all OK\n");
        End(1);
        return;
    }
    log.Print(L"Check result : logo error occured\n");
    if (!m_bShow) {
        End(1);
        return;
    }
    int iVariant = -1, iHelp = 0;
    ChooseWarning(iVariant, iHelp);
    CDrakFY06WrDlg warning(CDrakFY06WrDlg::ChooseVariant(iVariant));
    warning.m_hOwner = m_hWnd;
    warning.m_iHelp = iHelp;
    warning.m_SlotFlags = flags;
    const int iResult = warning.Run();
    if (iResult == kEndedFromOutside) {
        // A quit for the host's loop closed the warning: no answer to report.
        log.Print(L"Warning result : none, the thread's loop ends\n");
        m_iError = GENUINE_ERR_NO_ANSWER;
        End(1);
        return;
    }
    log.Print(L"Warning result : iRet = %s\n", iResult == DRAK_WARN_REFUSE ? L"Cancel" : L"OK");
    // Any result other than a refusal counts as consent, answer 1.
    m_iAnswer = iResult == DRAK_WARN_REFUSE ? 2 : 1;
    End(m_iAnswer);
}
