/*
 * Rotates help tips through a text control. Initialize builds the list from string resources and
 * subclasses the control; Show starts a timer on it, whose WM_TIMER messages reach TipTextProc and
 * count down in OnTipTimer to the next tip. SetViewStatus takes in printer reports: it adds or
 * removes the low-ink tip, moves on at a new job and stores the hold time the timer checks.
 */
#include "CTipView.h"

#include "CPrinterStatus.h"
#include "CProgressInfo.h"
#include "CTraceLog.h"
#include "StatusWindowDefs.h"

namespace {
constexpr int kTipItems[] = {IDC_TIP_LINE, IDC_TIP_BTN, IDC_TIP_TEXT, IDC_TIP_HELP_BTN, IDC_TIP_ICON};
constexpr DWORD kLowInkWarnings = 0x11111111;

// A tip counts only when its text and its help string both load. The strings are dropped again, as
// the list keeps ids only.
BOOL BothLoad(UINT uTip, UINT uHelp) {
    CWStr a, b;
    return a.LoadString(uTip) && b.LoadString(uHelp);
}
}  // namespace

CTipView::CTipView(UINT uTickMs) : m_uTickMs(uTickMs ? uTickMs : 1) {}

std::span<const int> CTipView::MovedItems() const { return kTipItems; }

void CTipView::BuildTipList() {
    m_Tips.clear();
    CWStr strCount;
    strCount.LoadString(IDS_TIP_COUNT);
    int iCount = _wtoi(strCount);
    if (BothLoad(IDS_LOWINK_TIP, IDS_LOWINK_TIP_HELP)) {
        m_LowInkTip = {IDS_LOWINK_TIP, IDS_LOWINK_TIP_HELP};
        // With the low-ink pair present, one is taken off the count: 11 leaves ten rotating tips,
        // k = 0 to 9.
        --iCount;
    }
    // The resource library's count is held to its own string range.
    iCount = iCount < 0 ? 0 : iCount > 100 ? 100 : iCount;
    // A pair that fails to load is skipped, so the list has no holes and a list index need not
    // equal the string offset k.
    for (int k = 0; k < iCount; ++k) {
        if (BothLoad(IDS_TIP_FIRST + k, IDS_TIP_HELP_FIRST + k))
            m_Tips.push_back({IDS_TIP_FIRST + k, IDS_TIP_HELP_FIRST + k});
    }
}

BOOL CTipView::Initialize(HWND hDlg, HMODULE hModule, const ViewNames& names) {
    CBaseView::Initialize(hDlg, hModule, names);
    if (HWND hIcon = Item(IDC_TIP_ICON)) {
        SendMessageW(hIcon, STM_SETICON,
                     reinterpret_cast<WPARAM>(LoadIconW(ImageModule(), MAKEINTRESOURCEW(IDI_TROUBLE))), 0);
    }
    if (HWND hText = Item(IDC_TIP_TEXT)) m_tipText.Attach(hText, this, &CTipView::TipTextProc);
    BuildTipList();
    const int iTop = MarkerTop(IDC_MARK_TIPS);
    SetBand(iTop, MarkerTop(IDC_MARK_PROGRESS));
    const int iTextTop = ItemTop(IDC_TIP_TEXT);
    // With the tips off, the pane shrinks to the part above the tip text; GetSize reports this
    // height.
    m_iHeightTipsOff = iTextTop > iTop ? iTextTop - iTop : 0;
    // The index starts at -1, so this step makes it 0 and the first tip is shown.
    ChangeNextTip();
    ShowCurrentTip();
    m_iCountdown = kTicksPerTip;
    return TRUE;
}

LRESULT CTipView::TipTextProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // m_uTimer is 0 once the timer is stopped, so a WM_TIMER still queued then is not counted.
    if (uMsg == WM_TIMER && wParam == m_uTimer && m_uTimer) OnTipTimer();
    return m_tipText.Forward(hWnd, uMsg, wParam, lParam);
}

void CTipView::OnTipTimer() {
    if (--m_iCountdown > 0) return;
    // A valid time of 14 or less keeps the current tip. The countdown restarts all the same, so
    // the next look comes five ticks later, 15 seconds at the 3000 ms tick.
    if (!(m_bHoldValid && m_dwHoldTime <= kHoldSeconds)) {
        ChangeNextTip();
        ShowCurrentTip();
    }
    m_iCountdown = kTicksPerTip;
}

int CTipView::ChangeNextTip() {
    CTraceLog log;
    log.Print(L"m_iNowIndex = %d\n", m_iNowIndex);
    if (m_iNowIndex == -1) {
        m_iNowIndex = 0;
    } else if (++m_iNowIndex >= static_cast<int>(m_Tips.size())) {
        m_iNowIndex = 0;
    }
    return 1;
}

const TipEntry* CTipView::CurrentTip() const {
    if (m_Tips.empty()) return nullptr;
    // An index of -1, as Show(FALSE) leaves it, reads as the first tip, and one past the end falls
    // back to it too.
    const size_t i = m_iNowIndex <= 0 ? 0 : static_cast<size_t>(m_iNowIndex);
    return i < m_Tips.size() ? &m_Tips[i] : &m_Tips.front();
}

void CTipView::ShowCurrentTip() {
    const TipEntry* pTip = CurrentTip();
    CWStr strTip;
    if (pTip) strTip.LoadString(pTip->uTipId);
    SetItemText(IDC_TIP_TEXT, strTip);
}

void CTipView::StartTimer() {
    // The timer belongs to the text control, so that its ticks arrive in TipTextProc. A timer
    // already running is kept.
    if (!m_uTimer && Item(IDC_TIP_TEXT)) m_uTimer = SetTimer(Item(IDC_TIP_TEXT), kTipTimerId, m_uTickMs, nullptr);
}

void CTipView::StopTimer() {
    if (m_uTimer) KillTimer(Item(IDC_TIP_TEXT), m_uTimer);
    m_uTimer = 0;
}

void CTipView::Destroy() { StopTimer(); }

// bShowNotEnable chooses between showing and enabling. Either way the controls need both the
// caller's flag and the tips switch.
void CTipView::ApplyToTipControls(BOOL bFlag, BOOL bShowNotEnable) {
    for (int iId : {IDC_TIP_TEXT, IDC_TIP_HELP_BTN, IDC_TIP_ICON}) {
        if (bShowNotEnable) {
            ShowItem(iId, bFlag && m_bTipsOn);
        } else {
            EnableItemWindow(iId, bFlag && m_bTipsOn);
        }
    }
}

BOOL CTipView::Show(BOOL bShow) {
    const BOOL bOld = CBaseView::Show(bShow);
    ShowItem(IDC_TIP_BTN, bShow);
    ShowItem(IDC_TIP_LINE, bShow);
    ApplyToTipControls(bShow, TRUE);
    if (!bShow) {
        StopTimer();
        m_iNowIndex = -1;
    } else {
        StartTimer();
    }
    return bOld;
}

BOOL CTipView::Enable(BOOL bEnable) {
    const BOOL bOld = CBaseView::Enable(bEnable);
    EnableItemWindow(IDC_TIP_BTN, bEnable);
    ApplyToTipControls(bEnable, FALSE);
    // The tip button takes the focus, so that Space or Enter meant for the tips stop nothing.
    if (HWND hTip = Item(IDC_TIP_BTN); hTip && IsWindowEnabled(hTip)) SetFocus(hTip);
    return bOld;
}

void CTipView::SetTipsOn(BOOL bOn) {
    // Brought to TRUE or FALSE first, as the comparison with m_bTipsOn would take 2 for a change.
    bOn = bOn ? TRUE : FALSE;
    if (bOn == m_bTipsOn) return;
    m_bTipsOn = bOn;
    // The pane's own state goes in as the flag, so switching the tips on cannot reveal controls of
    // a hidden pane.
    ApplyToTipControls(m_bEnabled, FALSE);
    ApplyToTipControls(m_bVisible, TRUE);
}

void CTipView::GetSize(int* pcx, int* pcy) const {
    CBaseView::GetSize(pcx, pcy);
    if (!m_bTipsOn && pcy) *pcy = m_iHeightTipsOff;
}

void CTipView::SetViewStatus(const CPrinterStatus* pStatus, const CProgressInfo& progress) {
    ProgressData data{};
    PrinterStatusData status{};
    if (!progress.GetProgressData(&data) || !pStatus || !pStatus->GetStatusBuffer(&status)) return;
    // The low-ink tip leaves only when ink mask and warning bits are both zero. Other warnings,
    // such as 0x2 alone, leave the list as it is; 0x10 adds the tip.
    if (status.dwInkMask == 0 && status.dwWarningBits == 0) {
        if (m_bLowInkInList) {
            for (auto it = m_Tips.begin(); it != m_Tips.end(); ++it) {
                if (it->uTipId != IDS_LOWINK_TIP) continue;
                const bool bLast = it + 1 == m_Tips.end();
                m_Tips.erase(it);
                // Removing the last entry shortens the list at its end, so the index steps back: 3
                // of four tips becomes 2 of three. bLast is taken before erase, which invalidates
                // the iterator.
                if (bLast) --m_iNowIndex;
                break;
            }
            m_bLowInkInList = FALSE;
        }
    } else if (status.dwWarningBits & kLowInkWarnings) {
        if (!m_bLowInkInList && m_LowInkTip.uTipId) m_Tips.push_back(m_LowInkTip);
        m_bLowInkInList = TRUE;
    }
    // The first usable report only records its job id, since m_bFirstReport is set at the end.
    // After that, job 7 followed by 8 changes the tip at once, while 8 followed by 0 does not.
    if (m_bFirstReport && data.dwJobId != 0 && data.dwJobId != m_dwLastJobId) {
        ChangeNextTip();
        ShowCurrentTip();
        m_iCountdown = kTicksPerTip;
    }
    m_bHoldValid = data.bTimeValid;
    m_dwHoldTime = data.bTimeValid ? data.dwTime : 0;
    m_dwLastJobId = data.dwJobId;
    m_bFirstReport = TRUE;
}
