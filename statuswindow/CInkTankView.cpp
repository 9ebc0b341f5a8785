/*
 * Shows ink levels, marks and labels by sending messages to six meter controls. One shared record,
 * m_Data, is filled in and its address sent, so its fields must be right before each send.
 * SetViewStatus is the main path: it rejects unusable data, sets the meters up again if the
 * cartridge codes changed, stores the levels, then sends levels and marks. The layout state
 * chooses between the normal and the detail set of controls and must be set before Show or GetSize
 * is called.
 */
#include "CInkTankView.h"

#include <algorithm>
#include <iterator>

#include "CPrinterStatus.h"
#include "CPrnInkName.h"
#include "CStatusInfo.h"
#include "CTraceLog.h"
#include "ControlClasses.h"
#include "CModelSettings.h"
#include "ModuleState.h"

namespace {

// Stand for the cartridges until a status brings its own codes.
constexpr std::array<WORD, kInkMeterCount> kDefaultCodes = {1, 3, 6, 4, 7, 5};
constexpr int kCapacity = 100;
constexpr int kMaxLevel = 100;

struct MarkRow {
    DWORD dwBit;  // for ink position i: shifted by 4 i
    int iCommand;
    // TRUE: the two options are written into m_Data and its address is sent. FALSE: the command
    // goes out with a zero lParam and m_Data stays unchanged.
    BOOL bRecord;
    int iOption1, iOption2;
};

// Sent for every set bit, group by group, inks 0 to 5 in each group.
constexpr MarkRow kErrorTable[] = {
    {0x2, INKCMD_TANK_MARK, TRUE, 1, 1},
    {0x4, INKCMD_TANK_MARK, TRUE, 1, 1},
    {0x1, INKCMD_TANK_EMPTY, FALSE, 0, 0},
    {0x8, INKCMD_TANK_MARK, TRUE, 0, 1},
};
constexpr MarkRow kWarningTable[] = {
    {0x2, INKCMD_TANK_LOW, TRUE, 0, 0},
    {0x1, INKCMD_TANK_LOW, TRUE, 0, 0},
};

// Slots 0 to 5 hold the meters, 6 to 11 the labels and 12 to 15 the single controls. The literal
// indices below fit only while kInkMeterCount is 6.
std::array<int, 2 * kInkMeterCount + 4> MovedIds() {
    std::array<int, 2 * kInkMeterCount + 4> ids{};
    for (int i = 0; i < kInkMeterCount; ++i) {
        ids[i] = IDC_INK_METER_FIRST + i;
        ids[kInkMeterCount + i] = IDC_INK_LABEL_FIRST + i;
    }
    ids[12] = IDC_INK_TEXT;
    ids[13] = IDC_INK_DETAIL_TEXT;
    ids[14] = IDC_DRAKINFO_BTN;
    ids[15] = IDC_INK_REMAIN_TEXT;
    return ids;
}

// MovedItems hands out a span over this array, so it has to live as long as the program.
const std::array<int, 2 * kInkMeterCount + 4> kMovedIds = MovedIds();

}  // namespace

// The clamp keeps loops up to m_iInkCount inside the arrays of kInkMeterCount entries.
CInkTankView::CInkTankView(int iInkCount) : m_iInkCount(std::clamp(iInkCount, 0, kInkMeterCount)) {}

std::span<const int> CInkTankView::MovedItems() const { return kMovedIds; }

// i counts from zero. SendMessageW returns after the meter has handled the message, which is what
// lets one record serve the meters in turn.
void CInkTankView::SendMeter(int i, int iCommand, BOOL bRecord) {
    if (HWND hMeter = Item(IDC_INK_METER_FIRST + i)) {
        SendMessageW(hMeter, WM_USER, iCommand, bRecord ? reinterpret_cast<LPARAM>(&m_Data) : 0);
    }
}

BOOL CInkTankView::Initialize(HWND hDlg, HMODULE hModule, const ViewNames& names) {
    CBaseView::Initialize(hDlg, hModule, names);
    m_Data = InkMeterData{};
    m_Data.iType = m_iInkCount;
    m_Data.hModule = hModule;
    m_wCodes = kDefaultCodes;
    SetupMeters(hDlg, m_wCodes.data());
    m_Data.iType = 0;
    for (int i = 0; i < kInkMeterCount; ++i) SendMeter(i, INKCMD_TANK_LEVEL, TRUE);
    SetItemText(IDC_INK_REMAIN_TEXT, L"");
    Relabel();
    const int iTop = MarkerTop(IDC_MARK_INKTANK);
    // SetBand writes m_rcBand, so the normal band is saved, the detail band is computed and moved
    // to m_rcDetailBand, and the normal one is put back. Both start at the same marker and differ
    // in where they end.
    SetBand(iTop, MarkerTop(IDC_MARK_BUTTONS));
    RECT rcNormal = m_rcBand;
    SetBand(iTop, MarkerTop(IDC_MARK_INK_DETAIL));
    m_rcDetailBand = m_rcBand;
    m_rcBand = rcNormal;
    return TRUE;
}

void CInkTankView::Relabel() {
    CPrnInkName names(pBaseInfo->PrinterName, m_hModule);
    for (int i = 0; i < kInkMeterCount; ++i) {
        CWStr strLabel;
        SetItemText(IDC_INK_LABEL_FIRST + i, L"");
        // A code without a name leaves the label empty.
        if (!names.GetInkInfoText(m_wCodes[i], i, strLabel)) strLabel.Empty();
        SetItemText(IDC_INK_LABEL_FIRST + i, strLabel);
    }
}

// The background goes to a meter before its setup. Slots count from 1 here, while meter ids count
// from 0. After the loop m_Data still holds the type and slot of the last meter.
void CInkTankView::SetupMeters(HWND hDlg, const WORD* pCodes) {
    if (!hDlg || !pCodes) return;
    for (int i = 0; i < kInkMeterCount; ++i) {
        m_Data.iType = CStatusInfo::GetInkColorOrder(pCodes[i]);
        m_Data.iSlot = i + 1;
        m_Data.iCapacity = kCapacity;
        m_Data.iOption1 = 0;
        m_Data.iOption2 = -1;
        m_Data.hModule = m_hModule;
        InkMeterData background{};
        background.iType = 0xFFFFFF;
        if (HWND hMeter = GetDlgItem(hDlg, IDC_INK_METER_FIRST + i)) {
            SendMessageW(hMeter, WM_USER, INKCMD_BACKGROUND, reinterpret_cast<LPARAM>(&background));
            SendMessageW(hMeter, WM_USER, INKCMD_TANK_SETUP, reinterpret_cast<LPARAM>(&m_Data));
        }
    }
}

void CInkTankView::Destroy() { UnregisterControlClasses(m_hModule); }

// State 2 reports the detail band, so the height used for stacking the panes follows the layout
// state.
void CInkTankView::GetSize(int* pcx, int* pcy) const {
    const RECT& rc = m_iLayoutState == 2 ? m_rcDetailBand : m_rcBand;
    if (pcx) *pcx = rc.right - rc.left;
    if (pcy) *pcy = rc.bottom - rc.top;
}

BOOL CInkTankView::Show(BOOL bShow) {
    const BOOL bOld = CBaseView::Show(bShow);
    m_bMetersShown = bShow;
    for (int i = 0; i < kInkMeterCount; ++i) {
        ShowItem(IDC_INK_METER_FIRST + i, bShow);
        ShowItem(IDC_INK_LABEL_FIRST + i, bShow);
    }
    // The detail and normal controls replace each other; leaving detail also clears the
    // remaining-ink text.
    const BOOL bDetail = m_iLayoutState == 2;
    ShowItem(IDC_INK_DETAIL_TEXT, bDetail && bShow);
    ShowItem(IDC_DRAKINFO_BTN, bDetail && bShow);
    ShowItem(IDC_INK_REMAIN_TEXT, bDetail);
    ShowItem(IDC_INK_TEXT, !bDetail && bShow);
    if (!bDetail) SetItemText(IDC_INK_REMAIN_TEXT, L"");
    return bOld;
}

// Disabling sends a mark with iOption1 zero to the meters and disables the texts. Enabling works
// only while m_bMetersShown is set, so after a status without usable data the texts stay disabled
// until a good one arrives.
BOOL CInkTankView::Enable(BOOL bEnable) {
    const BOOL bOld = CBaseView::Enable(bEnable);
    if (!bEnable) {
        m_Data.iOption1 = 0;
        for (int i = 0; i < kInkMeterCount; ++i) SendMeter(i, INKCMD_TANK_MARK, TRUE);
        EnableItemWindow(TextId(), FALSE);
        for (int i = 0; i < kInkMeterCount; ++i) EnableItemWindow(IDC_INK_LABEL_FIRST + i, FALSE);
    } else if (m_bMetersShown) {
        EnableItemWindow(TextId(), TRUE);
        for (int i = 0; i < kInkMeterCount; ++i) EnableItemWindow(IDC_INK_LABEL_FIRST + i, TRUE);
    }
    return bOld;
}

// Clears the stored levels and sends the same zero mark as Enable(FALSE); the ink count takes the
// place of a color type in the record.
void CInkTankView::ResetMeters() {
    std::fill(std::begin(m_Data.aiLevel), std::end(m_Data.aiLevel), 0);
    m_Data.iType = m_iInkCount;
    m_Data.iOption1 = 0;
    for (int i = 0; i < kInkMeterCount; ++i) SendMeter(i, INKCMD_TANK_MARK, TRUE);
}

// Each layout disables its own text. In detail the information button stays usable except for
// status 16.
void CInkTankView::ShowNoDataControls(int iStatusNo) {
    ShowItem(IDC_INK_REMAIN_TEXT, FALSE);
    SetItemText(IDC_INK_REMAIN_TEXT, L"");
    if (m_iLayoutState == 2) {
        EnableItemWindow(IDC_INK_DETAIL_TEXT, FALSE);
        EnableItemWindow(IDC_DRAKINFO_BTN, iStatusNo != 16);
    } else {
        EnableItemWindow(IDC_INK_TEXT, FALSE);
    }
}

// Each ink owns four bits, with ink 0 lowest. An error mask of 0x21 has bit 0x2 of ink 1 and bit
// 0x1 of ink 0: the first row sends a mark to meter 1, and the third row then sends
// INKCMD_TANK_EMPTY to meter 0. Warnings go out before errors, so an ink with both gets the error
// command last.
void CInkTankView::SendMarks(DWORD dwWarningBits, DWORD dwInkMask) {
    CTraceLog log;
    auto sendTable = [&](const MarkRow* pRows, size_t nRows, DWORD dwMask) {
        for (size_t r = 0; r < nRows; ++r) {
            for (int i = 0; i < kInkMeterCount; ++i) {
                if (!(dwMask & (pRows[r].dwBit << (4 * i)))) continue;
                if (pRows[r].bRecord) {
                    m_Data.iOption1 = pRows[r].iOption1;
                    m_Data.iOption2 = pRows[r].iOption2;
                }
                log.Print(L"Send to ctrl message : %d\n", pRows[r].iCommand);
                SendMeter(i, pRows[r].iCommand, pRows[r].bRecord);
            }
        }
    };
    log.Print(L"Condition.Warning : %lx\n", dwWarningBits);
    sendTable(kWarningTable, std::size(kWarningTable), dwWarningBits);
    log.Print(L"Condition.Error : %lx\n", dwInkMask);
    sendTable(kErrorTable, std::size(kErrorTable), dwInkMask);
}

void CInkTankView::SetViewStatus(const CPrinterStatus* pStatus, const CProgressInfo&) {
    const int iStatusNo = pStatus ? pStatus->GetStatusNo() : 0;
    PrinterStatusData data{};
    // A status whose ink count differs from the model's is treated like no status at all.
    if (!pStatus || !pStatus->GetStatusBuffer(&data) || data.bInkCount != m_iInkCount) {
        m_bMetersShown = FALSE;
        ResetMeters();
        ShowNoDataControls(iStatusNo);
        return;
    }
    BOOL abSend[kInkMeterCount] = {};
    for (int i = 0; i < m_iInkCount; ++i) abSend[i] = TRUE;
    // All six codes are compared, and setup and relabeling run only on a difference, not on every
    // status.
    if (!std::equal(m_wCodes.begin(), m_wCodes.end(), data.wCodeSlots)) {
        std::copy(data.wCodeSlots, data.wCodeSlots + kInkMeterCount, m_wCodes.begin());
        SetupMeters(m_hDlg, m_wCodes.data());
        Relabel();
    }
    m_bMetersShown = TRUE;
    EnableItemWindow(TextId(), TRUE);
    for (int i = 0; i < m_iInkCount; ++i) {
        const int r = data.bRemainingInk[i];
        // Values up to 252 are levels, capped at 100, so 130 is stored as 100. Higher values store
        // 100 too, but that meter gets no level message in this pass.
        if (r <= 252) {
            m_Data.SetLevel(i + 1, std::min(r, kMaxLevel));
        } else {
            m_Data.SetLevel(i + 1, kMaxLevel);
            abSend[i] = FALSE;
        }
    }
    if (m_iLayoutState == 2) {
        if (HWND hRemain = Item(IDC_INK_REMAIN_TEXT)) ShowWindow(hRemain, SW_SHOWNORMAL);
        EnableItemWindow(IDC_DRAKINFO_BTN, iStatusNo != 16);
    }
    // A disabled pane keeps the new levels in the record but sends nothing to the meters.
    if (!m_bEnabled) return;
    for (int i = 0; i < kInkMeterCount; ++i) {
        EnableItemWindow(IDC_INK_METER_FIRST + i, TRUE);
        // Meters beyond the ink count are enabled too, but abSend is FALSE for them, so they get
        // no level.
        if (abSend[i]) SendMeter(i, INKCMD_TANK_LEVEL, TRUE);
    }
    SendMarks(data.dwWarningBits, data.dwInkMask);
}
