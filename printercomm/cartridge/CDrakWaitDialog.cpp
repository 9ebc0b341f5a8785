/*
 * Handles a print job's cartridge wait inside one WM_INITDIALOG call: it reads the printer status,
 * lets the nation's table row and the last confirmed date decide whether to go on, gathers one
 * flag per slot and shows the warning. Each way out of that call goes through End, whose value
 * DoModal returns; DoModal's own early exits need no dialog.
 */
#include "CDrakWaitDialog.h"

#include "CDrakCheckDlg.h"
#include "CDrakFY06WrDlg.h"
#include "CProgressMeter.h"
#include "CRegistryKey.h"
#include "CTraceLog.h"
#include "DrakIIStatusCheck.h"
#include "DrakShowRule.h"
#include "DrakStatusCheck.h"
#include "LogoCheck.h"
#include "ModuleState.h"
#include "NationDialogTable.h"
#include "PrinterFunctions.h"

namespace {
// Shares the value 16 with a moved-on job, so a caller cannot tell the two apart.
constexpr int kNothingDone = DRAK_WARN_JOB_MOVED;
constexpr wchar_t kLastCheckValue[] = L"DrakLastCheck";
}  // namespace

CDrakWaitDialog::CDrakWaitDialog(HWND hOwner, DrakCheckPauses pauses) : m_hOwner(hOwner), m_Pauses(pauses) {}

int CDrakWaitDialog::DoModal(LPCWSTR lpszPrinter, LPCWSTR lpszProfile, CProgressMeter* pMeter) {
    CTraceLog log(L"CDrakWaitDialog::DoModal");
    log.Print(L"csPrinterName = %s, csInfoFileName = %s\n", lpszPrinter ? lpszPrinter : L"",
              lpszProfile ? lpszProfile : L"");
    if (!pMeter) return kNothingDone;
    m_strPrinter = lpszPrinter;
    m_strProfile = lpszProfile;
    m_pMeter = pMeter;
    if (m_strPrinter.IsEmpty()) return kNothingDone;
    m_Today = ReadToday();
    log.Print(L"Year = %d, Month = %d, Day = %d\n", m_Today.wYear, m_Today.wMonth, m_Today.wDay);
    const int iRun = RunModeless();
    // A dialog that could not run counts as nothing done; other end values pass unchanged.
    return iRun == -1 ? kNothingDone : iRun;
}

SYSTEMTIME CDrakWaitDialog::ReadToday() {
    SYSTEMTIME today{};
    CRegistryKey debug(HKEY_LOCAL_MACHINE, L"Software\\Zorva\\KLV3\\Debug", FALSE, KEY_READ);
    if (debug.IsOpen() && ParseDrakDate(debug.QueryString(L"DebugSysTimeStr"), today)) return today;
    GetSystemTime(&today);
    return today;
}

INT_PTR CDrakWaitDialog::WindowProc(HWND, UINT uMsg, WPARAM, LPARAM) {
    switch (uMsg) {
    case WM_INITDIALOG: OnInitDialog(); return 1;
    case WM_CLOSE: End(kNothingDone); return 1;
    default: return 0;
    }
}

void CDrakWaitDialog::OnInitDialog() {
    CTraceLog log(L"CDrakWaitDialog::OnInitDialog");
    m_bEnded = FALSE;
    m_bWarningShown = FALSE;
    DWORD dwReason = 0;
    if (!m_pMeter->GetWaitReason(&dwReason)) {
        End(kNothingDone);
        return;
    }
    m_iMkiwt = GetPrivateProfileIntW(L"DRAK", L"MKIWT", 0, m_strProfile) == 1 ? 1 : 0;
    log.Print(m_iMkiwt ? L"MKIWT On\n" : L"MKIWT Off\n");
    DrakStatusCheck status(m_Pauses.status);
    const int iStatus = status.CheckPrnStatus(m_strPrinter, 0);
    if (iStatus != DRAK_OK) {
        log.Print(L"Error DrakStatusCheck : %d\n", iStatus);
        End(kNothingDone);
        return;
    }
    LONG lRc = status.GetRCFlag();
    const LONG lLogo = status.GetLogoResult();
    int iNation = -1;
    if (m_iMkiwt && pModelSettings->IsWinNT) {
        iNation = GetNation();
        log.Print(L"GeoID = %#x\n", iNation);
        if (iNation != -1) {
            const NationDialogRow& row = FindNationRow(iNation);
            m_iVariant = row.iVariant;
            m_iShowRule = row.iShowRule;
            m_iHelp = row.iHelp;
            // The show rule is skipped when the flag is 0 or has one of its low six bits set. So
            // 0x05 goes straight on, while 0x40 and -1 leave the decision to the rule and the last
            // date.
            const BOOL bChanged = lRc == 0 || (lRc != -1 && (lRc & 0x3F) != 0);
            SYSTEMTIME last{};
            const BOOL bLast = ReadLastCheck(last);
            if (!bChanged && !CheckShowRule(m_iShowRule, bLast ? &last : nullptr, m_Today)) {
                End(kNothingDone);
                return;
            }
        }
    }
    SlotFlags flags{};
    // With MKIWT on, an NT system whose nation is unknown takes the else branch, like MKIWT off.
    if (m_iMkiwt && (!pModelSettings->IsWinNT || iNation != -1)) {
        // The status check ran in mode 0: its flags judge every slot.
        if (lLogo != -1)
            flags = status.GetLogoErrors();
        else if (!ReadChipFlags(0, flags))
            return;
    } else {
        if (lRc == -1) {
            End(kNothingDone);
            return;
        }
        // 0 is turned into 0x3F, all six low bits, so that the mask passed below is not empty for
        // it.
        if (lRc == 0) lRc = 0x3F;
        if (lLogo != -1)
            CheckLOGOflagErr(lLogo, static_cast<DWORD>(lRc) & 0x3F, flags);
        else if (!ReadChipFlags(1, flags))
            return;
    }
    DispErrorAndSendEXCmd(flags);
}

BOOL CDrakWaitDialog::ReadChipFlags(int iChipMode, SlotFlags& flags) {
    DrakIIStatusCheck chips(m_Pauses);
    const int iChips = chips.CheckComInkStatus(m_strPrinter, iChipMode, FALSE);
    if (iChips != DRAK_OK) {
        CTraceLog log(L"CDrakWaitDialog::ReadChipFlags");
        log.Print(L"Error DrakIIStatusCheck : %d\n", iChips);
        // The dialog is already ended here, so the caller only has to return.
        End(kNothingDone);
        return FALSE;
    }
    flags = chips.GetLogoErrors();
    return TRUE;
}

BOOL CDrakWaitDialog::ReadLastCheck(SYSTEMTIME& last) const {
    CRegistryKey key(HKEY_CURRENT_USER, pBaseInfo->CurrentUserKey, FALSE, KEY_READ);
    // A missing key and a date that does not parse both give FALSE, and the show rule then gets
    // null instead of a date.
    return key.IsOpen() && ParseDrakDate(key.QueryString(kLastCheckValue), last);
}

void CDrakWaitDialog::WriteLastCheck() const {
    CRegistryKey key(HKEY_CURRENT_USER, pBaseInfo->CurrentUserKey, FALSE, KEY_ALL_ACCESS);
    if (!key.IsOpen()) return;
    wchar_t szDate[32];
    // This is the day DoModal read at the start, so a warning confirmed after midnight still
    // stores the day the check began.
    FormatDrakDate(m_Today, szDate);
    key.SetString(kLastCheckValue, szDate);
}

void CDrakWaitDialog::DispErrorAndSendEXCmd(const SlotFlags& flags) {
    CTraceLog log(L"CDrakWaitDialog::DispErrorAndSendEXCmd");
    // A nested check may have let a WM_CLOSE through to this dialog; then no warning may open any
    // more.
    if (m_bEnded) {
        End(kNothingDone);
        return;
    }
    BOOL bAny = FALSE;
    for (int flag : flags) bAny = bAny || flag == 1;
    if (!bAny) {
        log.Print(L"Check result : all OK\n");
        End(DRAK_WARN_CONFIRM);
        return;
    }
    // m_iVariant is still -1 when no nation row was used; ChooseVariant turns that into 0.
    CDrakFY06WrDlg warning(CDrakFY06WrDlg::ChooseVariant(m_iVariant));
    warning.m_hOwner = m_hOwner;
    warning.m_iHelp = m_iHelp;
    warning.m_pProgressMeter = m_pMeter;
    warning.m_SlotFlags = flags;
    m_bWarningShown = TRUE;
    const int iResult = warning.Run();
    m_bWarningShown = FALSE;
    log.Print(L"Warning result : iRet = %d\n", iResult);
    if (iResult == DRAK_WARN_REFUSE || iResult == DRAK_WARN_JOB_MOVED) {
        End(iResult);
    } else if (iResult == DRAK_WARN_CONFIRM) {
        // Only a confirmation moves the date on. After a refusal the next job is judged by the
        // earlier one.
        WriteLastCheck();
        End(DRAK_WARN_CONFIRM);
    } else {
        End(kNothingDone);
    }
}
