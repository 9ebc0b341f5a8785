// The ink tank pane: six ink meters with their labels, the ink text, and in the detail layout
// the cartridge information button and the remaining-amount text.
#pragma once
#include <array>
#include "CBaseView.h"
#include "InkMeterControl.h"
#include "StatusWindowDefs.h"

class CInkTankView : public CBaseView {
public:
    // The model's ink count (INKCOLORNUM), clamped to the six meters.
    explicit CInkTankView(int iInkCount = 4);

    BOOL Initialize(HWND hDlg, HMODULE hModule, const ViewNames& names) override;
    void Destroy() override;
    BOOL Enable(BOOL bEnable) override;
    BOOL Show(BOOL bShow) override;
    void GetSize(int* pcx, int* pcy) const override;
    void SetViewStatus(const CPrinterStatus* pStatus, const CProgressInfo& progress) override;
    // Sets the six meters up for the cartridge codes.
    virtual void SetupMeters(HWND hDlg, const WORD* pCodes);

    // The layout state (1 to 4; 2 is the detail layout), set by the view.
    int m_iLayoutState = 0;
    int GetInkCount() const { return m_iInkCount; }
    BOOL AreMetersShown() const { return m_bMetersShown; }

protected:
    std::span<const int> MovedItems() const override;

private:
    // Sends a command to meter i with the pane's record (or none).
    void SendMeter(int i, int iCommand, BOOL bRecord);
    void ResetMeters();
    void ShowNoDataControls(int iStatusNo);
    void Relabel();
    void SendMarks(DWORD dwWarningBits, DWORD dwInkMask);
    int TextId() const { return m_iLayoutState == 2 ? IDC_INK_DETAIL_TEXT : IDC_INK_TEXT; }

    int m_iInkCount;
    InkMeterData m_Data{};
    std::array<WORD, kInkMeterCount> m_wCodes{};
    BOOL m_bMetersShown = FALSE;
    RECT m_rcDetailBand{};
};
