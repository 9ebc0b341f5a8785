// The status check of the cartridge chips: reads one status reply and, for a printer of six
// inks that reports a logo result (and RC flags), judges the cartridges from those words.
#pragma once
#include <windows.h>

#include <memory>

#include "CDrakCheckDlg.h"
#include "CDrakCartridgeInfo.h"
#include "CPrinterStatus.h"
#include "CStatusInfo.h"
#include "CTqStatChannel.h"
#include "CWStr.h"

class DrakStatusCheck : public CDrakCheckDlg {
public:
    explicit DrakStatusCheck(StatusThreadPauses pauses = {}) : m_Pauses(pauses) {}
    ~DrakStatusCheck() override;

    // Mode 0: every slot is judged; mode 1: only the slots of the RC flags. A result code.
    int CheckPrnStatus(LPCWSTR lpszPrinter, int iMode);

    const SlotFlags& GetLogoErrors() const { return m_LogoErrors; }
    // The status built from the reply; null when none was.
    const CPrinterStatus* GetStatus() const { return m_pStatus.get(); }
    // The status's RC flags and logo result; -1 without a status holding a parsed reply.
    LONG GetRCFlag() const;
    LONG GetLogoResult() const;
    BOOL IsLogoChecked() const { return m_bLogoChecked; }
    DWORD GetSlotMask() const { return m_dwSlotMask; }

protected:
    BOOL OnInitCheck() override;
    BOOL OnWorkerMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void StopWorker(BOOL bWait) override;
    void WaitForWorker() override;

private:
    void OnResultTQStatus(WPARAM wParam);
    void JudgeStatus();

    StatusThreadPauses m_Pauses;
    BOOL m_bLogoChecked = FALSE;
    int m_iMode = 0;
    BOOL m_bHandled = FALSE;
    CStatusInfo m_StatusInfo;
    std::unique_ptr<CPrinterStatus> m_pStatus;
    CWStr m_strPrinter;
    std::unique_ptr<CTqStatChannel> m_pChannel;
    DWORD m_dwSlotMask = 0;
    SlotFlags m_LogoErrors{};
};
