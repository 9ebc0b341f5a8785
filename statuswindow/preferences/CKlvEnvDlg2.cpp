/*
 * Extends the base preferences with three optional check boxes. OnInitDialog settles which of them
 * apply: the driver's ink-order key governs the ink-order and banner boxes, and the presence of
 * the control in the template governs the ink check. GetFromReg loads what applies,
 * ExchangeControls moves values between members and boxes, and SetToReg lets the base store first
 * and then adds its own values. The flags set in OnInitDialog steer both loading and storing, so a
 * load made earlier works from their defaults.
 */
#include "CKlvEnvDlg2.h"

#include "CHklmRegistryKey.h"
#include "CRegistryKey.h"
#include "CTraceLog.h"
#include "PrinterFunctions.h"

namespace {

constexpr WCHAR kIoEnablePopup[] = L"IoEnablePopup";
constexpr WCHAR kGetBanner[] = L"SQ_GetBanner";
constexpr WCHAR kShowPromotionDlg[] = L"SQ_ShowPromotionDlg";
constexpr WCHAR kEnvCheck[] = L"EnvCheck";
constexpr WCHAR kInitialize[] = L"Initialize";
constexpr WCHAR kDisable[] = L"Disable";

// Repeats the base rows because HelpTable() replaces the base table instead of adding to it; a
// control common to both dialogs needs its row in both tables.
constexpr CKlvEnvDlg::HelpIdRow kHelpTable2[] = {
    {101, 0x3000}, {220, 0x3005}, {200, 0x3005},   {201, 0x3005},   {202, 0x3005},   {203, 0x3005},
    {221, 0x3010}, {204, 0x3010}, {206, 0x3010},   {205, 0x3010},   {207, 0x3010},   {222, 0x3010},
    {223, 0x3010}, {208, 0x3015}, {31036, 0x3020}, {31037, 0x3025}, {31038, 0x3020}, {0, 0},
};

}  // namespace

INT_PTR CKlvEnvDlg2::DoModal() { return RunTemplate(IDD); }

const CKlvEnvDlg::HelpIdRow* CKlvEnvDlg2::HelpTable() const { return kHelpTable2; }

// A disabled banner box gets no mouse input, so a right click on it arrives at the dialog and can
// only be resolved by position. The group boxes are asked first; 0x3025 is the id the table gives
// the banner.
DWORD CKlvEnvDlg2::HelpIdAt(POINT ptScreen) const {
    if (const DWORD dwHelpId = CKlvEnvDlg::HelpIdAt(ptScreen)) return dwHelpId;
    RECT rc{};
    return GetWindowRect(Item(IDC_BANNER), &rc) && PtInRect(&rc, ptScreen) ? 0x3025 : 0;
}

// Tries the key directly, then through CHklmRegistryKey. The first key that opens ends the search,
// even if it lacks EnablePopup. On FALSE *pdwEnablePopup is left untouched, so callers must preset
// it.
BOOL CKlvEnvDlg2::FindInkOrderKey(DWORD* pdwEnablePopup) const {
    const CWStr strPath = CWStr(L"Software\\Zorva\\") + m_strDriver + L" IO_URL";
    CRegistryKey direct(HKEY_LOCAL_MACHINE, strPath, FALSE, KEY_READ);
    if (direct.IsOpen()) {
        if (pdwEnablePopup) *pdwEnablePopup = direct.QueryDWORD(L"EnablePopup", 0);
        return TRUE;
    }
    CHklmRegistryKey redirected(strPath);
    if (!redirected.IsOpen()) return FALSE;
    if (pdwEnablePopup) *pdwEnablePopup = redirected.QueryDWORD(L"EnablePopup");
    return TRUE;
}

BOOL CKlvEnvDlg2::OnInitDialog() {
    CTraceLog log(L"CKlvEnvDlg2::OnInitDialog");
    CWStr strBanner;
    strBanner.LoadString(IDS_BANNER, m_resource.Get());
    SetWindowTextW(Item(IDC_BANNER), strBanner);
    if (FindInkOrderKey(nullptr)) {
        EnableWindow(Item(IDC_BANNER), m_bBannerEnabled);
    } else {
        // Without the ink-order key both boxes are hidden, and these two flags keep GetFromReg and
        // SetToReg away from their registry values.
        m_bInkOrderKeyMissing = TRUE;
        m_bPromotionHidden = TRUE;
        ShowWindow(Item(IDC_INKORDER_POPUP), SW_HIDE);
        ShowWindow(Item(IDC_BANNER), SW_HIDE);
    }
    // The flag starts TRUE, so a template without this control skips both reading the check and
    // writing the IC_JP record.
    if (HWND hEnvCheck = Item(IDC_ENVCHECK)) {
        m_bEnvCheckAbsent = FALSE;
        CWStr strEnvCheck;
        strEnvCheck.LoadString(IDS_ENVCHECK, m_resource.Get());
        SetWindowTextW(hEnvCheck, strEnvCheck);
        EnableWindow(hEnvCheck, TRUE);
    }
    // GetFromReg decides by the flags set above what to load, so they must be settled before the
    // base handler runs.
    CKlvEnvDlg::OnInitDialog();
    return FALSE;
}

BOOL CKlvEnvDlg2::GetFromReg() {
    CTraceLog log(L"CKlvEnvDlg2::GetFromReg");
    CKlvEnvDlg::GetFromReg();
    CRegistryKey key(HKEY_CURRENT_USER, m_strKeyPath, FALSE, KEY_ALL_ACCESS);
    if (m_strKeyPath.IsEmpty() || !key.IsOpen()) return FALSE;
    m_bIoEnablePopup = FALSE;
    if (!m_bInkOrderKeyMissing) {
        std::optional<DWORD> value = key.GetDWORD(kIoEnablePopup);
        // A missing user value is seeded from the driver's EnablePopup, or 0 without one, and
        // stored at once. Only 1 ticks the box: a default of 2 is stored as 2, shows as clear, and
        // becomes 0 on the next store.
        if (!value) {
            DWORD dwDefault = 0;
            FindInkOrderKey(&dwDefault);
            value = dwDefault;
            key.SetDWORD(kIoEnablePopup, dwDefault);
        }
        m_bIoEnablePopup = *value == 1;
    }
    m_bGetBanner = FALSE;
    m_bBannerEnabled = FALSE;
    if (!m_bPromotionHidden) {
        const std::optional<DWORD> value = key.GetDWORD(kGetBanner);
        // Only 0 and 1 are valid: anything else leaves the box disabled and unwritten.
        if (value && *value <= 1) {
            m_bBannerEnabled = TRUE;
            m_bGetBanner = *value;
        }
        EnableWindow(Item(IDC_BANNER), m_bBannerEnabled);
    }
    if (!m_bEnvCheckAbsent) {
        int iEnvCheck = 0;
        // Only a non-negative result with a flag other than 1 clears the box: result 0 with flag 0
        // gives off, while result -1 gives on whatever the flag holds.
        m_bEnvCheck = CheckIniFlagIC_JP(m_strDriver, &iEnvCheck) < 0 || iEnvCheck == 1;
    }
    ExchangeControls(0);
    return TRUE;
}

void CKlvEnvDlg2::ExchangeControls(int iDirection) {
    CKlvEnvDlg::ExchangeControls(iDirection);
    if (!m_hWnd) return;
    const struct {
        int iControl;
        BOOL* pbValue;
    } boxes[] = {{IDC_INKORDER_POPUP, &m_bIoEnablePopup}, {IDC_BANNER, &m_bGetBanner}, {IDC_ENVCHECK, &m_bEnvCheck}};
    for (const auto& box : boxes) {
        // A control the template lacks is skipped and its member keeps its value. Hidden boxes are
        // still exchanged; the flags tested in SetToReg keep them from being stored.
        if (!Item(box.iControl)) continue;
        if (iDirection == 1)
            *box.pbValue = IsChecked(box.iControl);
        else
            SetCheck(box.iControl, *box.pbValue);
    }
}

BOOL CKlvEnvDlg2::SetToReg() {
    CTraceLog log(L"CKlvEnvDlg2::SetToReg");
    BOOL bWritten = CKlvEnvDlg::SetToReg();
    {
        CRegistryKey key(HKEY_CURRENT_USER, m_strKeyPath, FALSE, KEY_ALL_ACCESS);
        // An empty path is refused even if the open succeeds, so these values cannot land directly
        // under HKEY_CURRENT_USER.
        if (m_strKeyPath.IsEmpty() || !key.IsOpen()) return FALSE;
        ExchangeControls(1);
        // The write stands left of && so that it still happens after an earlier failure, while the
        // result remembers that failure.
        if (!m_bInkOrderKeyMissing) bWritten = key.SetDWORD(kIoEnablePopup, m_bIoEnablePopup ? 1 : 0) && bWritten;
        if (!m_bPromotionHidden && m_bBannerEnabled) {
            bWritten = key.SetDWORD(kGetBanner, m_bGetBanner ? 1 : 0) && bWritten;
            const std::optional<DWORD> show = key.GetDWORD(kShowPromotionDlg);
            // A missing value or a 1 is left alone. Any other value becomes 0 when the banner is
            // ticked and is deleted when it is not.
            if (show && *show != 1) {
                const BOOL bDone = m_bGetBanner ? key.SetDWORD(kShowPromotionDlg, 0)
                                                : RegDeleteValueW(key.GetHandle(), kShowPromotionDlg) == ERROR_SUCCESS;
                bWritten = bDone && bWritten;
            }
        }
    }
    if (m_bEnvCheckAbsent) return bWritten;
    // A printer whose driver gives no defaults has no ink-monitor record yet: it is made here as
    // new records are, with nothing to clear and popups stopped only when the driver says so.
    CRegistryKey icjp;
    if (icjp.Create(HKEY_CURRENT_USER, m_strKeyPath + L"\\IC_JP", KEY_ALL_ACCESS)) {
        const CRegistryKey machine(HKEY_LOCAL_MACHINE, CWStr(L"software\\Zorva\\") + m_strDriver + L" IC_JP", FALSE,
                                   KEY_READ);
        bWritten = icjp.SetDWORD(kInitialize, 0) && bWritten;
        bWritten = icjp.SetDWORD(kDisable, machine.QueryDWORD(kDisable, 0)) && bWritten;
    }
    return icjp.SetDWORD(kEnvCheck, m_bEnvCheck ? 1 : 0) && bWritten;
}
