// The tips pane: a rotating tip with its button, help button and icon. The tip list is read
// from the resource library; a low-ink tip joins the list while the printer reports low ink.
#pragma once
#include <vector>
#include "CBaseView.h"
#include "CControlSubclass.h"

struct TipEntry {
    UINT uTipId;
    UINT uHelpId;
};

class CTipView : public CBaseView {
public:
    static constexpr UINT_PTR kTipTimerId = 1;
    static constexpr int kTicksPerTip = 5;
    static constexpr DWORD kHoldSeconds = 14;

    // uTickMs: the tip timer's period (3000; a tip stays five ticks).
    explicit CTipView(UINT uTickMs = 3000);

    BOOL Initialize(HWND hDlg, HMODULE hModule, const ViewNames& names) override;
    void Destroy() override;
    BOOL Enable(BOOL bEnable) override;
    BOOL Show(BOOL bShow) override;
    void GetSize(int* pcx, int* pcy) const override;
    void SetViewStatus(const CPrinterStatus* pStatus, const CProgressInfo& progress) override;

    void SetTipsOn(BOOL bOn);
    BOOL IsTipsOn() const { return m_bTipsOn; }
    // Steps to the next tip (-1 becomes 0; the end wraps to 0). 1.
    int ChangeNextTip();
    // The tip shown; null when the list is empty.
    const TipEntry* CurrentTip() const;
    int GetNowIndex() const { return m_iNowIndex; }
    const std::vector<TipEntry>& Tips() const { return m_Tips; }
    // One tick of the tip timer.
    void OnTipTimer();

protected:
    std::span<const int> MovedItems() const override;

private:
    LRESULT TipTextProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    void BuildTipList();
    void ShowCurrentTip();
    void ApplyToTipControls(BOOL bFlag, BOOL bShowNotEnable);
    void StartTimer();
    void StopTimer();

    const UINT m_uTickMs;
    std::vector<TipEntry> m_Tips;
    TipEntry m_LowInkTip{0, 0};
    BOOL m_bLowInkInList = FALSE;
    int m_iNowIndex = -1;
    int m_iCountdown = kTicksPerTip;
    UINT_PTR m_uTimer = 0;
    BOOL m_bTipsOn = TRUE;
    int m_iHeightTipsOff = 0;
    DWORD m_dwLastJobId = 0;
    BOOL m_bFirstReport = FALSE;
    BOOL m_bHoldValid = FALSE;
    DWORD m_dwHoldTime = 0;
    CControlSubclass m_tipText;
};
