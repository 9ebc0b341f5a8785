// The extension items of the tray menu: the driver's "Menu" definitions, their texts and
// pictures from the resource libraries, the separators, and how the items are drawn.
#include <algorithm>
#include <cwctype>
#include <vector>

#include "CDatReader.h"
#include "CHklmRegistryKey.h"
#include "CMainFrame.h"
#include "CRegistryKey.h"
#include "GdiObjects.h"
#include "SystemCalls.h"

namespace {

// One separator can stand before each item, so more entries than items could have no use.
constexpr int kMaxSeparators = kExMenuItems;

// Changes only a to z, whatever the locale, so file names compare the same way on every system.
// Other letters keep their case.
std::wstring Upper(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; });
    return text;
}

std::wstring MenuKey(const std::wstring& driver) { return kDriverKeyPrefix + driver + L"\\Menu"; }

// The comma-separated decimal numbers of "Separators" (at most 79; an entry that overflows
// counts as 0).
std::vector<int> ParseSeparators(const std::wstring& text) {
    std::vector<int> entries;
    size_t pos = 0;
    // The end position is still allowed, so a trailing comma yields one more entry: "3," gives 3
    // and 0, and "3,,7" gives 3, 0 and 7.
    while (pos <= text.size() && entries.size() < static_cast<size_t>(kMaxSeparators)) {
        const size_t comma = std::min(text.find(L',', pos), text.size());
        const std::wstring entry = text.substr(pos, comma - pos);
        // wcstol sets errno on overflow but does not clear it on success, so an old ERANGE would
        // turn a good number into 0.
        errno = 0;
        const long value = wcstol(entry.c_str(), nullptr, 10);
        entries.push_back(errno == ERANGE || value > INT_MAX || value < INT_MIN ? 0 : static_cast<int>(value));
        if (comma == text.size()) break;
        pos = comma + 1;
    }
    return entries;
}

}  // namespace

// With a printer the definition is looked up through the printer's name, without one through the
// driver's name.
std::wstring CMainFrame::DriverDefinitionIn(const std::wstring& key, LPCWSTR lpszValue) const {
    CDatReader reader;
    CWStr value = m_printer.empty() ? reader.GetPrivateRegStringByDriver(m_driver.c_str(), key.c_str(), lpszValue)
                                    : reader.GetPrivateRegString(m_printer.c_str(), key.c_str(), lpszValue);
    return static_cast<LPCWSTR>(value);
}

std::wstring CMainFrame::DriverDefinition(LPCWSTR lpszValue) const {
    return DriverDefinitionIn(kDriverKeyPrefix + m_driver, lpszValue);
}

// The value's name is the command id in decimal, such as "920". Empty text means that the driver
// defines no such item.
std::wstring CMainFrame::MenuCommand(UINT uId) const {
    return DriverDefinitionIn(MenuKey(m_driver), std::to_wstring(uId).c_str());
}

// Appends the driver's items to the popup. An item needs both a command in the Menu key and a text
// in the resource library; its text and picture are kept in m_items, since measuring and drawing
// happen later, when the menu is shown.
BOOL CMainFrame::AddExMenu(HMENU hPopup) {
    AppendMenuW(hPopup, MF_SEPARATOR, 0, nullptr);
    std::wstring depExe;
    GetDepExeName(depExe);
    const BOOL bInkOrder = IsEnableInkOrder();
    UINT uInkOrderId = 0;
    // Only the first id that matches counts as the ink order item; the search stops there.
    for (UINT uId = IDM_EXMENU_FIRST; uId <= IDM_EXMENU_LAST && !uInkOrderId; ++uId) {
        if (IsInkOrderMenu(uId, depExe)) uInkOrderId = uId;
    }
    const std::wstring separatorText = DriverDefinitionIn(MenuKey(m_driver), L"Separators");
    // On this return the popup already has its leading separator, but no item.
    if (separatorText.size() >= MAX_PATH) return FALSE;
    const std::vector<int> separators = separatorText.empty() ? std::vector<int>() : ParseSeparators(separatorText);
    size_t uNextSeparator = 0;
    int nAdded = 0;
    const HMODULE hImages = m_bmpModule.IsLoaded() ? m_bmpModule.Get() : m_resModule.Get();
    for (UINT uId = IDM_EXMENU_FIRST; m_nItems > 0 && uId <= IDM_EXMENU_LAST; ++uId) {
        if (MenuCommand(uId).empty()) continue;
        WCHAR szText[MAX_PATH] = {};
        LoadStringW(m_resModule.Get(), uId, szText, MAX_PATH);
        // Without the ink order key the item loses its text and is skipped below like one that has
        // none.
        if (uId == uInkOrderId && !bInkOrder) szText[0] = L'\0';
        if (!szText[0]) continue;
        // An entry is the position, counted from 1, of the added item that gets a line above it:
        // "3,5" puts lines before the third and the fifth. Skipped ids do not count. Entries must
        // ascend, as one that cannot match, such as 0, holds back those after it.
        if (uNextSeparator < separators.size() && separators[uNextSeparator] == nAdded + 1) {
            AppendMenuW(hPopup, MF_SEPARATOR, 0, nullptr);
            ++uNextSeparator;
        }
        CExMenuItem& item = m_items[uId - IDM_EXMENU_FIRST];
        item.uId = uId;
        // A missing picture is allowed; OnDrawItem then draws the text alone.
        item.bitmap.Reset(LoadBitmapW(hImages, MAKEINTRESOURCEW(uId)));
        item.text = szText;
        AppendMenuW(hPopup, MF_OWNERDRAW, uId, item.text.c_str());
        ++nAdded;
    }
    return TRUE;
}

// Keeps the part after the last backslash in capitals: "bin\dep.exe" gives "DEP.EXE". An undefined
// value leaves the name empty, which IsInkOrderMenu answers with FALSE.
BOOL CMainFrame::GetDepExeName(std::wstring& name) const {
    const std::wstring value = DriverDefinition(L"DepExe");
    name = Upper(value.substr(value.find_last_of(L'\\') == std::wstring::npos ? 0 : value.find_last_of(L'\\') + 1));
    return !value.empty();
}

// The existence of the key is enough; none of its values is read.
BOOL CMainFrame::IsEnableInkOrder() const {
    const std::wstring key = L"Software\\Zorva\\" + m_driver + L" IO_URL";
    if (CRegistryKey(HKEY_LOCAL_MACHINE, key.c_str(), FALSE, KEY_READ).IsOpen()) return TRUE;
    return CHklmRegistryKey(key.c_str()).IsOpen();
}

BOOL CMainFrame::IsInkOrderMenu(UINT uId, const std::wstring& name) const {
    // Empty text is found in every command, so without this test any command containing "MENU"
    // would match.
    if (name.empty()) return FALSE;
    const std::wstring id = std::to_wstring(uId);
    CRegistryKey machine(HKEY_LOCAL_MACHINE, MenuKey(m_driver).c_str(), FALSE, KEY_READ);
    // The machine's Menu key is read directly when it opens, even if it lacks this id; MenuCommand
    // serves only when it does not open.
    const std::wstring command =
        Upper(machine.IsOpen() ? std::wstring(machine.QueryString(id.c_str(), L"", 0)) : MenuCommand(uId));
    return command.find(name) != std::wstring::npos && command.find(L"MENU") != std::wstring::npos;
}

BOOL CMainFrame::GetDriverUpdateExeName(std::wstring& name, std::wstring* pFolder) const {
    const std::wstring value = DriverDefinition(L"DriverUpdateName");
    if (value.empty()) return FALSE;
    WCHAR szDrive[MAX_PATH], szDir[MAX_PATH], szName[MAX_PATH], szExt[MAX_PATH];
    if (_wsplitpath_s(value.c_str(), szDrive, MAX_PATH, szDir, MAX_PATH, szName, MAX_PATH, szExt, MAX_PATH) != 0)
        return FALSE;
    name = Upper(std::wstring(szName) + szExt);
    if (pFolder) *pFolder = std::wstring(szDrive) + szDir;
    return name.size() < MAX_PATH && (!pFolder || pFolder->size() < MAX_PATH);
}

BOOL CMainFrame::IsDriverUpdateMenu(UINT uId, const std::wstring& name) const {
    return !name.empty() && Upper(MenuCommand(uId)).find(name) != std::wstring::npos;
}

void CMainFrame::OnMeasureItem(MEASUREITEMSTRUCT& mis) {
    const CExMenuItem* item = ExMenuItem(mis.itemID);
    if (!item) return;
    const CCreatedDC ic(CreateICW(L"DISPLAY", nullptr, nullptr, nullptr));
    SIZE size{};
    // If the context cannot be created, the size stays zero and the item is only as wide as a
    // check mark.
    if (ic) GetTextExtentPoint32W(ic.Get(), item->text.c_str(), static_cast<int>(item->text.size()), &size);
    mis.itemWidth = size.cx + GetSystemMetrics(SM_CXMENUCHECK);
    mis.itemHeight = GetSystemMetrics(SM_CYMENU);
}

namespace {

// The system's small shield icon over a picture (nothing where the shell has none).
void DrawShieldIcon(HDC hdc, int x, int y, int cx, int cy) {
    SHSTOCKICONINFO info{};
    info.cbSize = sizeof info;
    if (FAILED(CallGetStockIconInfo(SIID_SHIELD, SHGSI_ICON | SHGSI_SMALLICON, &info)) || !info.hIcon) return;
    // The caller of the stock icon function owns the icon it returns and must destroy it, on each
    // drawing.
    const CIconOwner icon(info.hIcon);
    DrawIconEx(hdc, x + 5, y + 5, icon.Get(), cx - 4, cy - 4, 0, nullptr, DI_NORMAL);
}

}  // namespace

void CMainFrame::OnDrawItem(const DRAWITEMSTRUCT& dis) {
    const CExMenuItem* item = ExMenuItem(dis.itemID);
    if (!item) return;
    const bool bSelected = (dis.itemState & ODS_SELECTED) != 0;
    const RECT& rc = dis.rcItem;
    CBrush background(CreateSolidBrush(GetSysColor(bSelected ? COLOR_HIGHLIGHT : COLOR_MENU)));
    FillRect(dis.hDC, &rc, background);
    int xText = 20;
    if (item->bitmap.Get()) {
        BITMAP bm{};
        GetObjectW(item->bitmap.Get(), sizeof bm, &bm);
        // Centres the picture: in a row 22 high, one 16 high starts 3 below the top.
        const int y = rc.top + (rc.bottom - rc.top - bm.bmHeight) / 2;
        CCreatedDC mem(CreateCompatibleDC(dis.hDC));
        {
            // The inner block puts the old bitmap back before the memory context is deleted, and
            // leaves the item's picture free to be selected again at the next drawing.
            CSelectObject select(mem, item->bitmap.Get());
            BitBlt(dis.hDC, rc.left + 4, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
        }
        std::wstring updateName;
        if (GetDriverUpdateExeName(updateName, nullptr) && IsDriverUpdateMenu(dis.itemID, updateName))
            DrawShieldIcon(dis.hDC, rc.left + 4, y, bm.bmWidth, bm.bmHeight);
        // A picture 16 wide gives 20, the same start as without a picture, so such texts line up;
        // the 10 added below is the gap.
        xText = 4 + bm.bmWidth;
    }
    // The context belongs to the menu, so the old colours are kept and put back after the text is
    // drawn.
    const COLORREF crOldText = SetTextColor(dis.hDC, GetSysColor(bSelected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    const COLORREF crOldBack = SetBkColor(dis.hDC, GetSysColor(bSelected ? COLOR_HIGHLIGHT : COLOR_MENU));
    SIZE size{};
    GetTextExtentPoint32W(dis.hDC, item->text.c_str(), static_cast<int>(item->text.size()), &size);
    TextOutW(dis.hDC, rc.left + xText + 10, rc.top + (rc.bottom - rc.top - size.cy) / 2, item->text.c_str(),
             static_cast<int>(item->text.size()));
    SetTextColor(dis.hDC, crOldText);
    SetBkColor(dis.hDC, crOldBack);
}
