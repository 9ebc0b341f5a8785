/*
 * Fills a table of six cartridge rows by asking the printer for one slot at a time. OnInitDialog
 * clears the cells, opens a command channel and sends the first command; each accepted
 * WM_TQSENDREV then takes one reply, shows its row and sends the next command, so at most one
 * command is outstanding. m_iRow is the slot being asked, and m_iState is 0 before the first
 * command, 1 while a reply is awaited and 2 when one has arrived or the walk is done.
 */
#include "CInkInfoDlg.h"

#include "CTraceLog.h"
#include "CartridgeReplies.h"
#include "DrakDataEntry.h"
#include "LogoCheck.h"
#include "ModuleState.h"

namespace {

constexpr UINT IDS_INKINFO_NONE = 30690;
constexpr UINT IDS_INKINFO_DATE = 30691;
constexpr UINT IDS_INKINFO_GENUINE = 30692;
constexpr UINT IDS_INKINFO_FOREIGN = 30694;
constexpr int kDateColumn = 0, kNameColumn = 1, kTypeColumn = 2, kVerdictColumn = 3;
constexpr int kColumnOffset[CInkInfoDlg::kColumns] = {0, 1, 3, 4};

struct CodeIcon {
    WORD wCode;
    WORD wIcon;
};
constexpr CodeIcon kCodeIcons[] = {
    {1, 779},      {11, 779}, {0x1101, 779}, {0xB101, 779}, {0x1140, 779}, {10, 780}, {0xA140, 780}, {3, 781},
    {0x3202, 781}, {4, 782},  {0x4304, 782}, {6, 783},      {0x6210, 783}, {7, 784},  {0x7320, 784}, {5, 785},
    {0x5408, 785}, {9, 786},  {12, 787},     {13, 788},     {14, 789},     {15, 790}, {16, 791},
};

WORD IconOfCode(WORD wCode) {
    for (const CodeIcon& entry : kCodeIcons) {
        if (entry.wCode == wCode) return entry.wIcon;
    }
    // 0 stands for a code without an icon; SetInkIcon then sends a null icon, which clears the
    // picture.
    return 0;
}

}  // namespace

// Five control numbers belong to each row, and offset 2 is not a column: row 1, column 2 is 30615
// + 5 + 3 = 30623.
int CInkInfoDlg::CellId(int iRow, int iColumn) { return 30615 + 5 * iRow + kColumnOffset[iColumn]; }

CInkInfoDlg::CInkInfoDlg(HWND hOwner, CommandThreadPauses pauses) : m_Pauses(pauses) {
    m_wTemplateId = kTemplateId;
    m_hParent = hOwner;
}

CInkInfoDlg::~CInkInfoDlg() { ReleaseChannel(); }

int CInkInfoDlg::DoModal(LPCWSTR lpszDataFile, LPCWSTR lpszPrinter, const WORD* pCodes, DWORD dwFlagWord) {
    // Stored ahead of the run because ShowRow picks the source of its verdicts by it.
    m_dwFlagWord = dwFlagWord;
    return DoModal(lpszDataFile, lpszPrinter, pCodes);
}

int CInkInfoDlg::DoModal(LPCWSTR lpszDataFile, LPCWSTR lpszPrinter, const WORD* pCodes) {
    CTraceLog log(L"CInkInfoDlg::DoModal");
    m_strDataFile = lpszDataFile;
    m_strPrinter = lpszPrinter;
    m_pChannel.reset();
    m_iState = 0;
    m_iRow = 0;
    m_bIconsSet = FALSE;
    m_bHasCodes = pCodes != nullptr;
    if (pCodes) std::copy(pCodes, pCodes + kCartridgeSlots, m_Codes.begin());
    m_bRunning = TRUE;
    const int iResult = RunModal();
    m_bRunning = FALSE;
    log.Print(L"exit : %d\n", iResult);
    return iResult;
}

void CInkInfoDlg::Close() {
    // Posted, so the dialog closes in its own loop by the WM_CLOSE case, which also releases the
    // channel.
    if (m_bRunning && m_hWnd) PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
}

int CInkInfoDlg::SetInkIcon(const WORD* pCodes) {
    if (!pCodes) {
        // A status without cartridge data: the next codes set the icons again.
        m_bIconsSet = FALSE;
        return 0;
    }
    if (m_bIconsSet) return 0;
    m_bIconsSet = TRUE;
    const HMODULE hResource = GetResourceModuleHandle();
    // The icons are set only with a separate resource library, not when the handle is this
    // module's own.
    if (!hResource || hResource == GetOwnModuleHandle() || !m_hWnd) return 0;
    const HMODULE hImages = GetBitmapModuleHandle() ? GetBitmapModuleHandle() : hResource;
    for (int iRow = 0; iRow < kCartridgeSlots; ++iRow) {
        const WORD wIcon = IconOfCode(pCodes[iRow]);
        HICON hIcon = wIcon ? LoadIconW(hImages, MAKEINTRESOURCEW(wIcon)) : nullptr;
        PostMessageW(GetDlgItem(m_hWnd, kFirstIconId + iRow), STM_SETICON, reinterpret_cast<WPARAM>(hIcon), 0);
    }
    return 1;
}

INT_PTR CInkInfoDlg::WindowProc(HWND, UINT uMsg, WPARAM wParam, LPARAM) {
    switch (uMsg) {
    case WM_INITDIALOG: OnInitDialog(); return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) != IDCANCEL) return FALSE;
        [[fallthrough]];
    case WM_CLOSE:
        // The channel thread reports to this window, so it is shut down before the window goes.
        ReleaseChannel();
        EndDialog(m_hWnd, 2);
        return TRUE;
    case WM_TQSENDREV: OnTqSendRev(wParam); return TRUE;
    default: return FALSE;
    }
}

void CInkInfoDlg::SetCell(int iRow, int iColumn, LPCWSTR lpszText) const {
    SetDlgItemTextW(m_hWnd, CellId(iRow, iColumn), lpszText);
}

void CInkInfoDlg::OnInitDialog() {
    CTraceLog log(L"CInkInfoDlg::OnInitDialog");
    for (int iRow = 0; iRow < kCartridgeSlots; ++iRow) {
        for (int iColumn = 0; iColumn < kColumns; ++iColumn) {
            SetCell(iRow, iColumn, L"");
            ShowWindow(GetDlgItem(m_hWnd, CellId(iRow, iColumn)), SW_SHOW);
        }
    }
    // Shown before the channel is opened, so the blank table is on screen in the meantime.
    ShowWindow(m_hWnd, SW_SHOWNORMAL);
    SetInkIcon(m_bHasCodes ? m_Codes.data() : nullptr);
    if (!OpenChannel()) {
        log.Print(L"no channel\n");
        ShowRow(RowForm::AllRows);
        return;
    }
    m_pChannel->SendInkInfoCommand(m_iRow);
    m_iState = 1;
}

BOOL CInkInfoDlg::OpenChannel() {
    m_pChannel = std::make_unique<CTqCmdChnl>(TQ_KIND_PRINTER, m_strPrinter, TQ_CHANNEL_NETWORK, m_Pauses);
    if (!m_pChannel->IsEnabled()) return FALSE;
    // A network channel already selected after construction must also pass the print server check;
    // otherwise the local channel is tried. A selected network channel that fails does not fall
    // back to the local one.
    if (m_pChannel->IsSelected()) {
        if (m_pChannel->OpenChannel() <= 0 || m_pChannel->CheckPrintServer() != 1) return FALSE;
    } else if (m_pChannel->SelectChannel(TQ_CHANNEL_LOCAL, TQ_MODE_COMMAND) != 1 || m_pChannel->OpenChannel() <= 0) {
        return FALSE;
    }
    return m_pChannel->StartBlockingThread(m_hWnd, nullptr, nullptr) == 1;
}

void CInkInfoDlg::ReleaseChannel() {
    if (m_pChannel) {
        m_pChannel->Shutdown();
        m_pChannel.reset();
    }
    m_iState = 0;
}

void CInkInfoDlg::OnTqSendRev(WPARAM wParam) {
    // A message posted before ReleaseChannel can still arrive after it.
    if (!m_pChannel) return;
    const WPARAM hChannel = m_pChannel->IsChannelOpen() ? static_cast<WPARAM>(m_pChannel->GetChannelHandle()) : 0;
    if (wParam != hChannel) return;
    if (m_iRow >= kCartridgeSlots) {
        m_iState = 2;
        return;
    }
    if (m_iState != 1) return;
    // Any process can post the message: without a queued reply it is not this channel's.
    TqCommandRecord record;
    if (!m_pChannel->GetReply(record)) return;
    m_pChannel->RemoveReply();
    // A failed command costs only its own row; the walk goes on with the next slot.
    if (record.iResult <= 0) {
        ShowRow(RowForm::CurrentRow);
    } else {
        // Must precede ShowRow, which fills cells from the record only in state 2.
        m_iState = 2;
        const int iParsed =
            AnalyzeInfomationData(record.Reply.data(), static_cast<int>(record.Reply.size()), &m_Records, m_iRow);
        ShowRow(iParsed == 1 ? RowForm::RowData : RowForm::CurrentRow);
    }
    if (++m_iRow >= kCartridgeSlots) {
        m_iState = 2;
        return;
    }
    m_pChannel->SendInkInfoCommand(m_iRow);
    m_iState = 1;
}

void CInkInfoDlg::ShowRow(RowForm form) {
    const CWStr strNone = LoadText(IDS_INKINFO_NONE);
    if (form == RowForm::AllRows) {
        for (int iRow = 0; iRow < kCartridgeSlots; ++iRow) {
            for (int iColumn = 0; iColumn < kColumns; ++iColumn) SetCell(iRow, iColumn, strNone);
        }
        return;
    }
    std::array<CWStr, kColumns> cells;
    if (form == RowForm::RowData && m_iState == 2) {
        const CDrakCartridgeInfo& record = m_Records[m_iRow];
        UINT uType = 0;
        if (FindDrakCartridge(m_strDataFile, record.wIC1, record.wIC2, cells[kNameColumn], uType)) {
            cells[kTypeColumn] = LoadText(uType);
        }
        if (record.bProductionYear != 0xFF) {
            // The remainder keeps at most two digits, so 112 is passed on as 12.
            cells[kDateColumn].Format(IDS_INKINFO_DATE, record.bProductionYear % 100, record.bProductionMonth % 100);
        }
        // -1 means there is no flag word, and the chip's logo text decides. With one, all six
        // slots are judged (mask 0x3F) and this row's flag is picked.
        if (m_dwFlagWord != static_cast<DWORD>(-1)) {
            SlotFlags flags;
            CheckLOGOflagErr(static_cast<LONG>(m_dwFlagWord), 0x3F, flags);
            cells[kVerdictColumn] = LoadText(flags[m_iRow] ? IDS_INKINFO_FOREIGN : IDS_INKINFO_GENUINE);
        } else {
            // A logo that is not the maker's is shown as its own text; an empty one is replaced by
            // strNone below.
            cells[kVerdictColumn] = IsMakerLogoText(record.strLogo) ? LoadText(IDS_INKINFO_GENUINE) : record.strLogo;
        }
    }
    for (int iColumn = 0; iColumn < kColumns; ++iColumn) {
        SetCell(m_iRow, iColumn, cells[iColumn].IsEmpty() ? strNone : cells[iColumn]);
    }
}
