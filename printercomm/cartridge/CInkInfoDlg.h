// The cartridge information dialog: for each of the six cartridge slots, what its memory chip
// says about itself (production date, name and type from the data file's "DRAK" table, and
// whether it carries the maker's logo). A modal dialog (template 106) with a command channel of
// its own that asks one slot at a time with "ii" and fills one row per reply.
#pragma once
#include <windows.h>

#include <array>
#include <memory>

#include "CBaseDlg.h"
#include "CDrakCartridgeInfo.h"
#include "CTqCmdChnl.h"
#include "CWStr.h"

class CInkInfoDlg : public CBaseDlg {
public:
    static constexpr WORD kTemplateId = 106;
    static constexpr int kColumns = 4;
    // Grid cells: row r, column c (date, name, type, verdict).
    static int CellId(int iRow, int iColumn);
    static constexpr int kFirstIconId = 420;

    explicit CInkInfoDlg(HWND hOwner = nullptr, CommandThreadPauses pauses = {});
    ~CInkInfoDlg() override;

    // Runs the dialog for a printer; 2 when closed. pCodes (may be null): six cartridge codes for
    // the row icons. With a flag word other than -1 the verdicts come from its bits instead of
    // the chips' logo texts.
    int DoModal(LPCWSTR lpszDataFile, LPCWSTR lpszPrinter, const WORD* pCodes);
    int DoModal(LPCWSTR lpszDataFile, LPCWSTR lpszPrinter, const WORD* pCodes, DWORD dwFlagWord);
    // Ends a running dialog as its close button does.
    void Close();
    BOOL IsRunning() const { return m_bRunning; }

    // Sets the row icons once per run: 1 set; 0 for null codes (the next call tries again) or
    // without a loaded resource library.
    int SetInkIcon(const WORD* pCodes);

    int Run() override { return RunModal(); }
    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

    const CartridgeRecords& GetRecords() const { return m_Records; }

private:
    enum class RowForm { AllRows, CurrentRow, RowData };

    void OnInitDialog();
    BOOL OpenChannel();
    void ReleaseChannel();
    void OnTqSendRev(WPARAM wParam);
    void ShowRow(RowForm form);
    void SetCell(int iRow, int iColumn, LPCWSTR lpszText) const;

    CommandThreadPauses m_Pauses;
    CWStr m_strDataFile;
    CWStr m_strPrinter;
    std::unique_ptr<CTqCmdChnl> m_pChannel;
    BOOL m_bRunning = FALSE;
    int m_iState = 0;  // 0 idle, 1 an "ii" reply is awaited, 2 done with the current reply
    int m_iRow = 0;    // 0 to 5; 6 after the last
    CartridgeRecords m_Records;
    BOOL m_bIconsSet = FALSE;
    std::array<WORD, kCartridgeSlots> m_Codes{};
    BOOL m_bHasCodes = FALSE;
    DWORD m_dwFlagWord = static_cast<DWORD>(-1);
};
