// The hidden wait dialog of the genuine-cartridge check: reads the status and, when it says
// too little, the cartridge chips, keeps the per-slot answer and, when warnings are allowed,
// shows the cartridge warning of the user's nation. Its window takes the chip reads' messages.
#pragma once
#include <windows.h>

#include <array>

#include "CDrakHiddenDlg.h"
#include "CDrakCartridgeInfo.h"
#include "CWStr.h"

// One slot of the genuine check's answer, as the caller's buffer holds it (8 bytes).
#pragma pack(push, 1)
struct GenuineCheckEntry {
    BYTE m1;  // low byte of the slot's cartridge code
    BYTE m2;  // low byte of the slot's colour code
    WORD wZero;
    DWORD dwLogoError;  // 1: not the maker's
};
#pragma pack(pop)
static_assert(sizeof(GenuineCheckEntry) == 8, "entry of 8 bytes");

class CWrenlyWaitDlg : public CDrakHiddenDlg {
public:
    // bShow: warnings allowed, and the chip reads get a window.
    explicit CWrenlyWaitDlg(BOOL bShow);
    ~CWrenlyWaitDlg() override = default;

    // Runs the check for the printer; 1. The outcome is in the members.
    int DoModal(LPCWSTR lpszPrinter);

    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

    int GetError() const { return m_iError; }
    BOOL AnyError() const { return m_bAnyError; }
    int GetAnswer() const { return m_iAnswer; }
    const std::array<GenuineCheckEntry, kCartridgeSlots>& GetEntries() const { return m_Entries; }

private:
    BOOL OnInitDialog();
    void DispError(const SlotFlags& flags);
    // The warning variant and help flag of the user's nation, when the profile asks for it.
    void ChooseWarning(int& iVariant, int& iHelp) const;

    BOOL m_bAnyError = FALSE;
    int m_iAnswer = 1;
    std::array<GenuineCheckEntry, kCartridgeSlots> m_Entries{};
    int m_iError = 0;
    CWStr m_strPrinter;
    BOOL m_bShow;
};
