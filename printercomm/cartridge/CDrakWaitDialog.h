// The in-job cartridge check: answers a print job's wait for a cartridge check. A hidden
// modeless dialog that reads the status, decides by the nation's show rule and the date of the
// last confirmed warning whether a warning is due, reads the chips when the status says too
// little, and shows the warning, which then follows the job's progress messages.
#pragma once
#include <windows.h>

#include "CDrakCheckDlg.h"
#include "CDrakCartridgeInfo.h"
#include "CWStr.h"

class CProgressMeter;

class CDrakWaitDialog : public CDrakHiddenDlg {
public:
    // hOwner gets what the warning forwards (the status window).
    explicit CDrakWaitDialog(HWND hOwner, DrakCheckPauses pauses = {});
    ~CDrakWaitDialog() override = default;

    // 1 nothing to warn about or the warning confirmed (DrakLastCheck written), 2 refused,
    // 16 nothing done (no meter, no printer, no open wait, no status, a failed chip read, no
    // warning due, or the job moved on), CBaseDlg::kEndedFromOutside nothing done because the
    // owner's loop is ending or a quit for the host's loop closed the warning.
    int DoModal(LPCWSTR lpszPrinter, LPCWSTR lpszProfile, CProgressMeter* pMeter);

    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

    const SYSTEMTIME& GetToday() const { return m_Today; }
    // Today's date: HKLM Software\Zorva\KLV3\Debug "DebugSysTimeStr" when set, else the UTC date.
    static SYSTEMTIME ReadToday();

private:
    void OnInitDialog();
    // The chips' flags; FALSE (the dialog ended with 16) when the chips could not be read.
    BOOL ReadChipFlags(int iChipMode, SlotFlags& flags);
    BOOL ReadLastCheck(SYSTEMTIME& last) const;
    void WriteLastCheck() const;
    void DispErrorAndSendEXCmd(const SlotFlags& flags);

    HWND m_hOwner;
    CProgressMeter* m_pMeter = nullptr;
    BOOL m_bWarningShown = FALSE;
    CWStr m_strPrinter;
    CWStr m_strProfile;
    int m_iMkiwt = 0;
    SYSTEMTIME m_Today{};
    int m_iVariant = -1;
    int m_iShowRule = -1;
    int m_iHelp = 0;
    DrakCheckPauses m_Pauses;
};
