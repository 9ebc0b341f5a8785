/*
 * Carries the ink dialog from loading the driver's resource library to storing the user's choice
 * in the registry. CInkOrderDlgCall::DoModal loads the library; ExpInkOrderDoModal registers the
 * control classes, fills pBaseInfo and has CInkOrderInfo take over the caller's record;
 * WM_INITDIALOG then lays out the controls. Ink levels come from the record or, failing that, from
 * a status read over a TQ channel, and the shut-off state decides between the level bar and the
 * other ink displays. The set-up steps share m_info and m_iTanks, so their order matters.
 */
#include "CInkOrderDialog.h"

#include <algorithm>
#include <string>
#include <vector>

#include "BuyNowLinks.h"
#include "CModuleOwner.h"
#include "CPrinterStatus.h"
#include "CRegistryKey.h"
#include "CStatusInfo.h"
#include "CTqApiChannel.h"
#include "CTraceLog.h"
#include "ControlClasses.h"
#include "DeviceIdField.h"
#include "DriverPaths.h"
#include "InkMeterControl.h"
#include "ModuleState.h"
#include "MonitorTargetKey.h"
#include "TqAnswerBuffer.h"
#include "OrdinalText.h"

namespace {

constexpr UINT IDS_GRAPH_LABEL1 = 2600;
constexpr UINT IDS_GRAPH_LABEL2 = 2601;
constexpr UINT IDS_HEADING_OUT = 3524;
constexpr UINT IDS_HEADING_LOW = 3555;
constexpr UINT IDS_HEADING_OUT_NEW = 3599;
constexpr UINT IDS_HEADING_LOW_NEW = 3600;
constexpr UINT IDS_SHUTOFF_TEXT = 4200;
constexpr UINT IDS_BUY_BUTTON = 31299;
constexpr int IDB_PICTURE = 595;
constexpr int kPictureWidth = 120, kPictureHeight = 42;
constexpr COLORREF kHeadingColor = RGB(0xFF, 0, 0);
constexpr COLORREF kBuyFace = RGB(0xFF, 0xCC, 0);
constexpr COLORREF kLevelBarColor = RGB(0, 0xFF, 0);
// Levels 1 to 19 get the low mark in UpdateMeters, 0 gets the empty command and 20 gets neither.
// The limit is fixed and does not follow the driver's borders.
constexpr int kLowInkBelow = 20;

// The cartridge codes of the default order, by position (their order numbers 1, 2, 5, 3, 6, 4).
constexpr WORD kDefaultInkCodes[kOrderInks] = {1, 3, 6, 4, 7, 5};

LPCWSTR ShutOffName(int iState) {
    switch (iState) {
    case kShutOffEnable: return L"ENABLE";
    case kShutOffDisable: return L"DISABLE";
    default: return L"UNKNOWN";
    }
}

// Static controls that share the dialog's white background; a new static text in the template
// needs its id here, or it gets the default brush. The two ranges are the ink names and second
// lines from i = 1 to i = 8, wider than the six inks used here.
bool IsWhiteStatic(int iId) {
    using D = CInkOrderDialog;
    switch (iId) {
    case D::IDC_SHUTOFF_TEXT:
    case D::IDC_MESSAGE:
    case D::IDC_GRAPH_LABEL1:
    case D::IDC_GRAPH_LABEL2:
    case D::IDC_ENABLE_POPUP:
    case D::IDC_INK1_NAME:
    case D::IDC_INK2_NAME: return true;
    default: return (iId >= 31450 && iId <= 31457) || (iId >= 31470 && iId <= 31477);
    }
}

// The first of two strings that loads; empty when neither does.
CWStr LoadEither(UINT uFirst, UINT uSecond) {
    CWStr text = LoadText(uFirst);
    return text.IsEmpty() ? LoadText(uSecond) : text;
}

// Turns each slash into a line break, so "A/B" is shown on two lines. The text must not be null,
// as the loop reads it at once.
CWStr SlashesToLines(LPCWSTR lpszText) {
    std::wstring out;
    for (const wchar_t* p = lpszText; *p; ++p) {
        if (*p == L'/')
            out += L"\r\n";
        else
            out += *p;
    }
    return CWStr(out.c_str());
}

// The printer's monitoring key opened with all access (never created); closed when not found.
CRegistryKey OpenPrinterKey(LPCWSTR lpszPrinter) {
    WCHAR szKey[MAX_PATH] = {};
    // Any result but 0 means there is no key path; the closed key returned then makes the callers'
    // IsOpen tests skip their writes.
    if (GetTargetPrnKey(lpszPrinter, 0, szKey, MAX_PATH) != 0) return CRegistryKey();
    return CRegistryKey(HKEY_CURRENT_USER, szKey, FALSE, KEY_ALL_ACCESS);
}

}  // namespace

// The string module has to be set before Run, because LoadText is given only a string id.
// ExpInkOrderDoModal clears it after the dialog object is gone.
CInkOrderDialog::CInkOrderDialog(HMODULE hResource) : m_graph(hResource) {
    m_wTemplateId = IDD;
    m_hModule = hResource;
    SetStringModuleHandle(hResource);
}

void CInkOrderDialog::SetItemText(int iItem, LPCWSTR lpszText) const { SetDlgItemTextW(m_hWnd, iItem, lpszText); }

CWStr CInkOrderDialog::InkName(int iPosition) const {
    CWStr name;
    m_info.GetCartridgeText(iPosition, name, 1);
    return name;
}

// The command number travels in wParam of WM_USER and the record's address in lParam. The call
// returns only after the control has handled the message, so callers can pass a record on their
// stack and reuse it for the next command.
void CInkOrderDialog::SendMeter(int iItem, int iCommand, InkMeterData* pData) const {
    SendDlgItemMessageW(m_hWnd, iItem, WM_USER, static_cast<WPARAM>(iCommand), reinterpret_cast<LPARAM>(pData));
}

// A result of 0 leaves a message to the default dialog handling. Closing the window counts as
// cancel, so it switches the reminder off too.
INT_PTR CInkOrderDialog::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG: return OnInitDialog();
    case WM_COMMAND: return OnCommand(LOWORD(wParam));
    case WM_CLOSE: OnCancel(); return 0;
    case WM_DRAWITEM: return OnDrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_CTLCOLORDLG: return OnCtlColorDlg(reinterpret_cast<HWND>(lParam));
    case WM_CTLCOLORSTATIC: return OnCtlColorStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    default: (void)hWnd; return 0;
    }
}

INT_PTR CInkOrderDialog::OnCommand(WORD wId) {
    switch (wId) {
    case IDC_BUY: OnBuyNowBtn(); break;
    case IDC_REMIND_LATER: OnRemindLater(); break;
    case IDC_CANCEL: OnCancel(); break;
    default: break;
    }
    return 1;
}

INT_PTR CInkOrderDialog::OnDrawItem(const DRAWITEMSTRUCT* pItem) {
    if (pItem && pItem->CtlID == IDC_BUY) m_buyButton.DrawItem(pItem);
    return 1;
}

INT_PTR CInkOrderDialog::OnCtlColorDlg(HWND hWindow) const {
    return hWindow == m_hWnd ? reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH)) : 0;
}

// Returns the brush for the control's background. The heading's text colour is set here because it
// belongs to the device context of the current paint. Stock brushes need no release, and 0 leaves
// the default colours.
INT_PTR CInkOrderDialog::OnCtlColorStatic(HDC hdc, HWND hControl) {
    const int iId = GetDlgCtrlID(hControl);
    if (iId == IDC_HEADING) {
        SetTextColor(hdc, m_heading.m_crText);
        return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
    }
    return IsWhiteStatic(iId) ? reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH)) : 0;
}

void CInkOrderDialog::SetupPicture() {
    m_picture.Attach(GetDlgItem(m_hWnd, IDC_PICTURE), FALSE);
    // A separate bitmap library, when ExpInkOrderDoModal has loaded one, takes precedence over the
    // resource library.
    m_picture.m_hModule = GetBitmapModuleHandle() ? GetBitmapModuleHandle() : GetResourceModuleHandle();
    m_picture.m_iWidth = kPictureWidth;
    m_picture.m_iHeight = kPictureHeight;
    const int ids[] = {IDB_PICTURE};
    m_picture.SetAnimation(1, ids);
}

void CInkOrderDialog::SetupHeadingAndBuyButton() {
    m_heading.m_hWnd = GetDlgItem(m_hWnd, IDC_HEADING);
    m_heading.m_crText = kHeadingColor;
    m_heading.m_iPointSize = 12;
    m_heading.m_iWeight = FW_BOLD;
    m_heading.ApplyFont();

    m_buyButton.Attach(GetDlgItem(m_hWnd, IDC_BUY));
    // The brush is made once and kept in m_faceBrush, so a second call creates no further GDI
    // object.
    if (!m_buyButton.m_faceBrush) m_buyButton.m_faceBrush.Reset(CreateSolidBrush(kBuyFace));
    // This is the default caption; SetupButtons replaces it when the driver has a text of its own.
    m_buyButton.m_strText = LoadText(IDS_BUY_BUTTON);
    m_buyButton.m_iWeight = FW_BOLD;
    m_buyButton.ApplyFont();
}

// Finds out whether ink levels are at hand. The record's levels count only together with a colour
// code above 0 for the first cartridge. Otherwise the default ink codes go in and names are looked
// up for them, which happens even when the printer cannot be read afterwards.
BOOL CInkOrderDialog::DetermineLevelsPresent() {
    if (m_info.m_bRemainsGiven && m_info.m_cartridges[0].NotifyCode > 0) return TRUE;
    std::copy(std::begin(kDefaultInkCodes), std::end(kDefaultInkCodes), m_info.m_inkCodes.begin());
    m_info.GetCartridgeNumbers(m_hModule);
    return ReadStatusFromPrinter();
}

// Settles an undecided shut-off state and leaves a decided one alone. The profile section is named
// after the model ID, and ENABLE needs both a found profile and ShutOffDefON = 1; a missing file,
// section or key gives DISABLE. SetupMeters and GetMainMessage branch on the result.
void CInkOrderDialog::DecideShutOffState() {
    CTraceLog log;
    log.Print(L"InkOrder ShutOFF value = %s\n", ShutOffName(m_info.m_iShutOffState));
    if (m_info.m_iShutOffState != kShutOffUndecided) return;
    WCHAR szProfile[MAX_PATH] = {};
    CWStr model = m_info.GetModelID();
    const bool bOn = GetProfilePath(szProfile, MAX_PATH, m_info.GetDriverName(), model, m_info.GetPrinterName()) == 1 &&
                     GetPrivateProfileIntW(model, L"ShutOffDefON", 0, szProfile) == 1;
    m_info.m_iShutOffState = bOn ? kShutOffEnable : kShutOffDisable;
}

// The order of the steps counts. The levels come first, as reading the printer can change the ink
// names shown later. The shut-off state and the second-line flags must be ready before the meters
// and the main message use them, and SetupMeters must precede UpdateMeters, which walks the tanks
// it has counted.
BOOL CInkOrderDialog::OnInitDialog() {
    CTraceLog log(L"CInkOrderDialog::OnInitDialog");
    SetupPicture();
    SetupHeadingAndBuyButton();
    const BOOL bLevelsPresent = DetermineLevelsPresent();
    DecideShutOffState();
    // 1 when the template has a second-line item for this ink; the tank texts and the main message
    // both follow this flag.
    for (int i = 0; i < kOrderInks; ++i) m_secondLine[i] = HasItem(IDC_INK_SECOND_LINE0 + 1 + i) ? 1 : 0;
    SetupMeters(bLevelsPresent);
    UpdateMeters(bLevelsPresent);
    SetHeadingText();
    if (HasItem(IDC_MESSAGE)) {
        CWStr message;
        m_info.GetMainMessage(m_hModule, m_secondLine.data(), message);
        // Without a message the template's own text stays.
        if (!message.IsEmpty()) SetItemText(IDC_MESSAGE, message);
    }
    if (HasItem(IDC_ENABLE_POPUP)) {
        CheckDlgButton(m_hWnd, IDC_ENABLE_POPUP, CInkOrderInfo::GetEnablePopupState() ? BST_CHECKED : BST_UNCHECKED);
    }
    SetupButtons();
    return 1;
}

void CInkOrderDialog::SetHeadingText() {
    CWStr heading;
    switch (m_info.m_iOrderType) {
    case kOrderTypeAuto20:
    case kOrderTypeAuto10:
    case kOrderTypeAuto05: heading = LoadEither(IDS_HEADING_LOW_NEW, IDS_HEADING_LOW); break;
    case kOrderTypeAuto00: heading = LoadEither(IDS_HEADING_OUT_NEW, IDS_HEADING_OUT); break;
    // Any other type, kOrderTypeMenu included, leaves the heading empty, which also clears the
    // template's text.
    default: break;
    }
    SetItemText(IDC_HEADING, heading);
}

void CInkOrderDialog::SetupButtons() {
    const int buttons[] = {IDC_BUY, IDC_REMIND_LATER, IDC_CANCEL};
    for (int id : buttons) ShowWindow(GetDlgItem(m_hWnd, id), SW_HIDE);
    // An empty driver text keeps the caption that is already there; the same holds for the next
    // two buttons.
    if (CWStr text = m_info.GetBtnWhereToBuy(); !text.IsEmpty()) m_buyButton.m_strText = text;
    if (CWStr text = m_info.GetBtnRemindMeLater(); !text.IsEmpty()) SetItemText(IDC_REMIND_LATER, text);
    if (CWStr text = m_info.GetBtnCancel(); !text.IsEmpty()) SetItemText(IDC_CANCEL, text);
    for (int id : buttons) ShowWindow(GetDlgItem(m_hWnd, id), SW_SHOW);
    SetFocus(GetDlgItem(m_hWnd, IDC_CANCEL));

    const int type = m_info.m_iOrderType;
    const bool bKnown = type >= kOrderTypeMenu && type <= kOrderTypeAuto00;
    // A reminder can be put off only while a lower border is left: AUTO20 to AUTO05 qualify,
    // AUTO00 is the last step and a menu order is no reminder. OnRemindLater tests the same range
    // before it indexes the borders.
    const bool bRemind = type >= kOrderTypeAuto20 && type <= kOrderTypeAuto05;
    EnableWindow(GetDlgItem(m_hWnd, IDC_BUY), bKnown);
    EnableWindow(GetDlgItem(m_hWnd, IDC_REMIND_LATER), bRemind);
    EnableWindow(GetDlgItem(m_hWnd, IDC_CANCEL), bKnown);
}

// Chooses the display from the shut-off state and from the items the template has. The level bar
// excludes the others; without it the graph, the single meter, the cartridge meter and the tanks
// are each set up if present. m_iTanks ends as the number of tanks and limits UpdateMeters.
BOOL CInkOrderDialog::SetupMeters(BOOL bLevelsPresent) {
    m_levelBar.Attach(GetDlgItem(m_hWnd, IDC_LEVEL_BAR));
    m_iTanks = 0;
    // m_iTanks stays 0 in this branch, so UpdateMeters sends nothing afterwards and the bar keeps
    // the value 0.
    if (m_info.m_iShutOffState == kShutOffEnable && m_levelBar.m_hWnd) {
        m_levelBar.m_crBar = kLevelBarColor;
        m_levelBar.m_crBack = RGB(0xFF, 0xFF, 0xFF);
        m_levelBar.m_iMaximum = 100;
        m_levelBar.m_iMinimum = 0;
        m_levelBar.m_iValue = 0;
        m_levelBar.UpdateBar(TRUE);
        SetItemText(IDC_INK2_NAME, InkName(0));
        // Cleared first, so that the item is empty when the library lacks the string.
        SetItemText(IDC_SHUTOFF_TEXT, L"");
        if (CWStr text = LoadText(IDS_SHUTOFF_TEXT); !text.IsEmpty()) SetItemText(IDC_SHUTOFF_TEXT, text);
        for (int id : {CSectorGraph::kPlaceholderId, IDC_GRAPH_LABEL1, IDC_GRAPH_LABEL2}) {
            ShowWindow(GetDlgItem(m_hWnd, id), SW_HIDE);
        }
        return 1;
    }
    if (m_levelBar.m_hWnd) ShowWindow(m_levelBar.m_hWnd, SW_HIDE);
    if (HasItem(CSectorGraph::kPlaceholderId)) {
        m_graph.Create(m_hWnd);
        const std::pair<int, UINT> labels[] = {{IDC_GRAPH_LABEL1, IDS_GRAPH_LABEL1},
                                               {IDC_GRAPH_LABEL2, IDS_GRAPH_LABEL2}};
        for (int i = 0; i < 2; ++i) {
            m_graphLabels[i].m_hWnd = GetDlgItem(m_hWnd, labels[i].first);
            m_graphLabels[i].m_bHeavy = TRUE;
            m_graphLabels[i].Apply();
            if (CWStr text = LoadText(labels[i].second); !text.IsEmpty()) SetItemText(labels[i].first, text);
        }
        SetItemText(IDC_INK2_NAME, InkName(0));
    }

    InkMeterData bar{};
    bar.hModule = m_hModule;
    bar.SetBarModule(m_hModule);
    if (HasItem(IDC_SINGLE_METER)) {
        bar.iType = 1;
        SendMeter(IDC_SINGLE_METER, INKCMD_LEVELBAR_SETUP, &bar);
        SetItemText(IDC_INK1_NAME, InkName(0));
    }
    if (HasItem(IDC_CARTRIDGE_METER)) {
        bar.iType = 6;
        SendMeter(IDC_CARTRIDGE_METER, INKCMD_CARTRIDGE_SETUP, &bar);
        // The name item is shared with the graph: position 1 replaces the name that the graph
        // branch wrote for position 0.
        SetItemText(IDC_INK2_NAME, InkName(1));
    }

    // The tanks follow item 31011 without a gap; the walk ends at six and at the first item that
    // is no ink meter, so that no command reaches another control.
    for (int i = 1; i <= kOrderInks; ++i) {
        HWND hTank = GetDlgItem(m_hWnd, IDC_CARTRIDGE_METER + i);
        if (!hTank || !HasClassName(hTank, INK_METER_CLASS)) break;
        InkMeterData tank{};
        tank.hModule = m_hModule;
        // With levels present the type is the cartridge's own colour code. Otherwise it follows
        // the default order: tank 3 has ink code 6, whose order number is 5.
        tank.iType = bLevelsPresent ? m_info.m_cartridges[i - 1].NotifyCode
                                    : CStatusInfo::GetInkColorOrder(kDefaultInkCodes[i - 1]);
        tank.iSlot = i;
        tank.iCapacity = 100;
        tank.iOption1 = 0;
        tank.iOption2 = -1;
        SendMeter(IDC_CARTRIDGE_METER + i, INKCMD_TANK_SETUP, &tank);
        // The same record is used again, now as a level command, so each tank starts at 0 until
        // UpdateMeters sends the real amount.
        tank.iType = 0;
        tank.SetLevel(i, 0);
        SendMeter(IDC_CARTRIDGE_METER + i, INKCMD_TANK_LEVEL, &tank);
        SetItemText(IDC_INK_NAME0 + i, InkName(i - 1));
        CWStr information;
        if (m_secondLine[i - 1] == 1 && m_info.GetCartridgeText(i - 1, information, 2)) {
            SetItemText(IDC_INK_SECOND_LINE0 + i, SlashesToLines(information));
        }
        m_iTanks = i;
    }
    return 1;
}

// Sends each tank its level and, where needed, a mark. For example, the pair "0A" in InkLeft is
// 10, so the tank gets level 10 and then the low mark, while 20 gets the level alone.
void CInkOrderDialog::UpdateMeters(BOOL bLevelsPresent) {
    for (int k = 0; k < m_iTanks; ++k) {
        const int iItem = IDC_CARTRIDGE_METER + 1 + k;
        InkMeterData data{};
        data.iType = 6;
        data.hModule = m_hModule;
        // Without levels the stored remains are no real amounts, so the tank is only marked.
        if (!bLevelsPresent) {
            SendMeter(iItem, INKCMD_TANK_MARK, &data);
            continue;
        }
        const DWORD v = m_info.GetRemain(k);
        // These values are states, not amounts: RemainOfPair makes 255 from NA, 254 from RE or WE
        // and 253 from CI. The record carries level 100 for all three, and 253 alone leaves
        // iOption1 at 0.
        if (v >= 253 && v <= 255) {
            data.iOption1 = v != 253 ? 1 : 0;
            data.iOption2 = 1;
            data.SetLevel(k + 1, 100);
            SendMeter(iItem, INKCMD_TANK_MARK, &data);
            continue;
        }
        data.SetLevel(k + 1, static_cast<int>(v));
        SendMeter(iItem, INKCMD_TANK_LEVEL, &data);
        if (v == 0) {
            // This command goes out without a record, so lParam is 0.
            SendMeter(iItem, INKCMD_TANK_EMPTY, nullptr);
        } else if (v < kLowInkBelow) {
            data.iOption1 = 1;
            data.iOption2 = 0;
            SendMeter(iItem, INKCMD_TANK_LOW, &data);
        }
    }
}

// Compares the MDL: field of the device ID, up to its semicolon, with the known model ID. A null
// printer name, an empty model ID, a disabled tqapi or an empty device ID gives FALSE, and
// ReadStatusFromPrinter then opens no status channel.
BOOL CInkOrderDialog::CheckModelID(LPCWSTR lpszPrinter) {
    CTraceLog log(L"CInkOrderDialog::CheckModelID");
    CWStr model = m_info.GetModelID();
    if (!lpszPrinter || model.IsEmpty()) return FALSE;
    CTqApi api;
    if (!api.IsEnabled()) {
        log.Print(L"Error : tqapi is disable\n");
        return FALSE;
    }
    CWStr deviceId = api.GetDeviceID(TQ_KIND_PRINTER, lpszPrinter);
    if (deviceId.IsEmpty()) return FALSE;
    log.Print(L"DeviceID : %s\n", static_cast<LPCWSTR>(deviceId));
    CWStr printerModel = GetDeviceIdField(deviceId, L"MDL:", DeviceIdFieldEnd::Semicolon);
    log.Print(L"ModelID : %s\n", static_cast<LPCWSTR>(printerModel));
    return !printerModel.IsEmpty() && IsSameTextNoCase(printerModel, model);
}

// Reads the status over the first channel that opens, has a status object decode the reply and
// copies ink codes, order numbers and remains into m_info. The remains are marked as given only at
// the end, after all checks have passed.
BOOL CInkOrderDialog::ReadStatusFromPrinter() {
    CTraceLog log(L"CInkOrderDialog::ReadStatusFromPrinter");
    CWStr printer = m_info.GetPrinterName();
    if (!CheckModelID(printer)) return FALSE;

    std::vector<BYTE> reply;
    DWORD dwChannel = 0;
    WORD wMode = 0;
    bool bRead = false;
    for (int i = 0; CTqApiChannel::EnumStatusChannel(i) != 0; ++i) {
        CTqApiChannel channel(TQ_KIND_PRINTER, printer, CTqApiChannel::EnumStatusChannel(i), TQ_MODE_STATUS);
        // A channel that is not enabled or does not open is passed over. The first open one ends
        // the walk, even if its read fails.
        if (!channel.IsEnabled() || channel.OpenChannel() <= 0) continue;
        // This channel is the one used: it is closed on every path below.
        int nSize = 0;
        // The first call has no buffer and only asks for the size, so TQ_ERR_SIZE_RETURNED counts
        // as success here. The second call fills the buffer.
        const int nQuery = channel.TQGetStatus(channel.GetChannelHandle(), nullptr, &nSize);
        if ((nQuery >= 0 || nQuery == TQ_ERR_SIZE_RETURNED) && AllocAnswerBuffer(reply, nSize)) {
            int nRead = nSize;
            const int nResult = channel.TQGetStatus(channel.GetChannelHandle(), reply.data(), &nRead);
            if (nResult >= 0) {
                // The reply's length, never more than the buffer held.
                reply.resize(nRead > 0 && nRead <= nSize ? static_cast<size_t>(nRead) : static_cast<size_t>(nSize));
                bRead = true;
            }
        }
        // Channel and mode are kept for CreateStatusObject, which runs after the channel object is
        // gone.
        dwChannel = channel.GetSelectedChannelId();
        wMode = channel.GetSelectedMode();
        channel.CloseChannel();
        break;
    }
    if (!bRead) return FALSE;

    CStatusInfo info;
    std::unique_ptr<CPrinterStatus> pStatus =
        info.CreateStatusObject(dwChannel, reply.data(), static_cast<int>(reply.size()), 0, wMode & TQ_MODE_NETWORK, 0);
    PrinterStatusData data;
    if (!pStatus || !pStatus->GetStatusBuffer(&data)) return FALSE;

    // The codes must be in place before GetCartridgeNumbers, which looks the names up by them. A
    // FALSE from the checks below leaves the new codes and names in m_info.
    std::copy(data.wCodeSlots, data.wCodeSlots + kOrderInks, m_info.m_inkCodes.begin());
    m_info.GetCartridgeNumbers(m_hModule);
    for (int i = 0; i < kOrderInks; ++i) {
        const int iOrder = CStatusInfo::GetInkColorOrder(data.wCodeSlots[i]);
        // A single slot whose code has no order number rejects the whole reply.
        if (iOrder == 0) return FALSE;
        m_info.m_cartridges[i].NotifyCode = iOrder;
    }
    log.Print(L"ink count %d\n", data.bInkCount);
    // Exactly kOrderInks inks are expected; a reply with another count is refused before its
    // remains are copied.
    if (data.bInkCount != kOrderInks) return FALSE;
    for (int i = 0; i < kOrderInks; ++i) m_info.m_remains[i] = data.bRemainingInk[i];
    m_info.m_iRemainCount = kOrderInks;
    m_info.m_bRemainsGiven = TRUE;
    return TRUE;
}

// Builds a status record from m_info, because GetInkStatusURL derives the shop address's suffix
// from such a record.
void CInkOrderDialog::OnBuyNowBtn() {
    CTraceLog log(L"CInkOrderDialog::OnBuyNowBtn");
    PrinterStatusData data;
    data.Reset();
    data.bInkCount = kOrderInks;
    // Inks without a given level keep 252: with four levels in m_info, positions 4 and 5 do. The
    // count is cut to kOrderInks to stay within the slots filled here, and a remain above 255 is
    // held at 255 to fit its byte.
    std::fill(data.bRemainingInk, data.bRemainingInk + kOrderInks, BYTE{252});
    const int iCount = std::min(m_info.m_iRemainCount, kOrderInks);
    for (int i = 0; i < iCount; ++i)
        data.bRemainingInk[i] = static_cast<BYTE>(std::min<DWORD>(m_info.GetRemain(i), 255));
    CWStr suffix;
    CPrinterStatus::GetInkStatusURL(suffix, &data);
    OpenBuyNowURL(m_buyButton.m_hWnd, suffix);
}

// Puts the reminder off to the next lower border by writing that border to the level values of the
// printer's key. AUTO20 takes m_borders[1] and AUTO05 takes m_borders[3], the last one.
// InkOrderDisable is left alone, unlike in OnCancel.
void CInkOrderDialog::OnRemindLater() {
    m_info.ReadBorderLine();
    CRegistryKey key = OpenPrinterKey(m_info.GetPrinterName());
    const int type = m_info.m_iOrderType;
    if (key.IsOpen() && type >= kOrderTypeAuto20 && type <= kOrderTypeAuto05) {
        const DWORD dwNext = static_cast<DWORD>(m_info.m_borders[type - kOrderTypeAuto20 + 1]);
        for (LPCWSTR name : kOrderLevelNames) key.SetDWORD(name, dwNext);
    }
    SaveIoEnablePopup();
    EndModeless(2);
}

// InkOrderDisable stays 1 until CInkOrder::SetDisableState writes 0 again. The level values are
// not touched, and the check box is saved here as well.
void CInkOrderDialog::OnCancel() {
    SaveIoEnablePopup();
    CRegistryKey key = OpenPrinterKey(m_info.GetPrinterName());
    if (key.IsOpen()) key.SetDWORD(L"InkOrderDisable", 1);
    EndModeless(2);
}

// Stores the check box where GetEnablePopupState looks first, so from then on it outranks the
// driver's default. A template without the box writes nothing and keeps the stored choice.
void CInkOrderDialog::SaveIoEnablePopup() {
    if (!HasItem(IDC_ENABLE_POPUP)) return;
    CRegistryKey key(HKEY_CURRENT_USER, pBaseInfo->CurrentUserKey, FALSE, KEY_ALL_ACCESS);
    if (!key.IsOpen()) return;
    key.SetDWORD(L"IoEnablePopup", IsDlgButtonChecked(m_hWnd, IDC_ENABLE_POPUP) == BST_CHECKED ? 1 : 0);
}

// Prepares the shared state the dialog relies on and clears the module handles afterwards. The
// control classes must exist before the template is created, and pBaseInfo must be filled first
// because the check box's registry path comes from it.
int ExpInkOrderDoModal(HMODULE hResource, const InkOrderDlgParam* pParam) {
    CTraceLog log(L"ExpInkOrderDoModal");
    log.Print(L"Resource = %#x, lpExpInfo = %#x\n", static_cast<unsigned>(reinterpret_cast<UINT_PTR>(hResource)),
              static_cast<unsigned>(reinterpret_cast<UINT_PTR>(pParam)));
    if (!hResource || !pParam) return 2;
    RegisterControlClasses(hResource);
    pBaseInfo->SetPrinterInformation(pParam->PrinterName, pParam->DriverName, pParam->PortName, pParam->ModelID,
                                     nullptr, nullptr, nullptr);
    // Declared outside the dialog's block, so the bitmap library outlives the controls that draw
    // from it.
    CModuleOwner bitmaps;
    if (!pBaseInfo->BmpResName.IsEmpty()) {
        log.Print(L"BmpResName : %s\n", static_cast<LPCWSTR>(pBaseInfo->BmpResName));
        bitmaps = CModuleOwner(static_cast<LPCWSTR>(pBaseInfo->BmpResName));
        if (bitmaps.IsLoaded()) SetBitmapModuleHandle(bitmaps.Get());
    }
    int iResult = 2;
    {
        // The enclosing block destroys the dialog object before the window classes are removed and
        // the module handles cleared.
        CInkOrderDialog dlg(hResource);
        if (dlg.Info().ReBuildOrderInfo(hResource, pParam)) iResult = dlg.Run();
    }
    UnregisterControlClasses(hResource);
    SetBitmapModuleHandle(nullptr);
    SetStringModuleHandle(nullptr);
    return iResult;
}

int CInkOrderDlgCall::DoModal(LPCWSTR lpszResourcePath, const InkOrderDlgParam* pParam) {
    CTraceLog log(L"CInkOrderDlgCall::DoModal() : start");
    if (!lpszResourcePath || !pParam) return 2;
    // The local owner keeps the resource library loaded until the dialog has returned, as its
    // template and strings are in use all that time.
    const CModuleOwner library =
        LoadDriverLibrary(lpszResourcePath, pParam->DriverName, pParam->ModelID, pParam->PrinterName);
    if (!library.IsLoaded()) return 2;
    log.Print(L"Before InkOrder DoModal\n");
    const int iResult = ExpInkOrderDoModal(library.Get(), pParam);
    log.Print(L"After InkOrder DoModal\n");
    return iResult;
}
