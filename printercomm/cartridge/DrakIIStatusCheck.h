// The chip check of the cartridges: after a status check, asks the memory chip of each slot
// that needs it with the "ii" command, one slot at a time, and compares the logo text it
// returns with the maker's. On a print server a slot whose reply does not parse is asked again,
// three times at most.
#pragma once
#include <windows.h>

#include <memory>

#include "CDrakCheckDlg.h"
#include "CDrakCartridgeInfo.h"
#include "CTqCmdChnl.h"
#include "CWStr.h"
#include "DrakStatusCheck.h"

class DrakIIStatusCheck : public CDrakCheckDlg {
public:
    static constexpr int kMaxSends = 3;

    explicit DrakIIStatusCheck(DrakCheckPauses pauses = {});
    ~DrakIIStatusCheck() override;

    // Mode 0: all six slots; mode 1: the slots of the status's RC flags, where unknown RC
    // flags mean all slots only with bAllowAll. A result code.
    int CheckComInkStatus(LPCWSTR lpszPrinter, int iMode, BOOL bAllowAll);

    const SlotFlags& GetLogoErrors() const { return m_LogoErrors; }
    int GetCheckedCount() const { return m_nChecked; }
    const CartridgeRecords& GetRecords() const { return m_Records; }
    DrakStatusCheck& GetStatusCheck() { return m_StatusCheck; }

protected:
    BOOL OnInitCheck() override;
    BOOL OnWorkerMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void StopWorker(BOOL bWait) override;
    void WaitForWorker() override;

private:
    int Initialize();
    // The lowest slot whose bit is in the mask; -1 when none.
    int NextSlot() const;
    // Queues the "ii" of the next slot of the mask: FALSE (the check ended with -64) when none.
    BOOL SendNextSlot();
    void OnResultCmdSendRev(WPARAM wParam, LPARAM lParam);
    void CheckLOGOstringErr();

    DrakCheckPauses m_Pauses;
    DrakStatusCheck m_StatusCheck;
    int m_nChecked = 0;
    int m_iMode = 0;
    BOOL m_bAllowAll = FALSE;
    int m_iState = 0;  // 0 idle, 1 an "ii" reply is awaited, 2 finished
    CWStr m_strPrinter;
    std::unique_ptr<CTqCmdChnl> m_pChannel;
    LONG m_lRcValue = -1;
    int m_iSlot = 0;
    DWORD m_dwSlotMask = static_cast<DWORD>(-1);
    SlotFlags m_LogoErrors{};
    CartridgeRecords m_Records;
    SlotFlags m_ParseResults{};
    int m_nSends = 0;
};
