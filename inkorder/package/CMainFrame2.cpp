/*
 * Finds the picture and the cartridge text of an ink in the resource library's table and opens the
 * shop page built from that text. SelectInkInfo goes from colour name to ink code to table row,
 * and leaves its results in the members that drawing, printing and ShopAddress read later. The
 * overrides for controls, texts and enabling call the base version first and then add the shop
 * button.
 */
#include "CMainFrame2.h"

#include <shellapi.h>

#include <string>

#include "CTraceLog.h"
#include "PackageInkTable.h"
#include "ShopSiteNumber.h"
#include "TextTemplate.h"

namespace inkorder {

namespace {

constexpr UINT IDS_SHOP = 31138;

// UTF-8 percent-encoding of everything but the unreserved characters.
CWStr UrlEncode(LPCWSTR lpszText) {
    // With a length of -1 the count includes the terminating null, so 1 means an empty text and 0
    // a failed conversion; both give an empty result.
    const int cb = WideCharToMultiByte(CP_UTF8, 0, lpszText, -1, nullptr, 0, nullptr, nullptr);
    if (cb <= 1) return CWStr();
    std::string utf8(static_cast<size_t>(cb), '\0');
    WideCharToMultiByte(CP_UTF8, 0, lpszText, -1, utf8.data(), cb, nullptr, nullptr);
    // Drops the terminating null, which would otherwise be encoded as %00.
    utf8.resize(static_cast<size_t>(cb - 1));
    std::wstring out;
    // The bytes must be unsigned, or those from 0x80 up would give negative indexes into kHex. The
    // letter é is C3 A9 in UTF-8 and becomes %C3%A9.
    for (unsigned char c : utf8) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<wchar_t>(c);
        } else {
            static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
            out += L'%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return CWStr(out.c_str());
}

}  // namespace

void CMainFrame2::AttachControls(HWND hWnd) {
    CMainFrameBase::AttachControls(hWnd);
    m_hShop = GetDlgItem(hWnd, IDC_SHOP);
}

BOOL CMainFrame2::SelectInkInfo() {
    CTraceLog log(L"CMainFrame2::SelectInkInfo() : start");
    PackageColor code;
    if (!ReadPackageColor(code, log)) return FALSE;
    log.Print(L"iInkCartridge = %d\n", code.iInkCode);

    // The bitmap that the colour table gives for BK, kept until a table row replaces it.
    m_wBitmapId = 31200;
    m_strCartridgeText.Empty();
    HRSRC hInfo = FindResourceW(m_args.hResource, MAKEINTRESOURCEW(IDR_INK_TABLE), RT_RCDATA);
    if (!hInfo) {
        log.Print(L"FindResource : failed\n");
        return FALSE;
    }
    HGLOBAL hTable = LoadResource(m_args.hResource, hInfo);
    if (!hTable) {
        log.Print(L"LoadResource : failed\n");
        return FALSE;
    }
    const void* pTable = LockResource(hTable);
    if (!pTable) {
        log.Print(L"LockResource : failed\n");
        return FALSE;
    }
    std::optional<PackageInkRow> row =
        FindPackageInkRow(pTable, SizeofResource(m_args.hResource, hInfo), code.iInkCode);
    // An unknown ink code still yields row 0, so this happens only when the resource holds no
    // complete row. The trace below tells a real match from row 0 by comparing the codes.
    if (!row) {
        log.Print(L"the ink table has no row\n");
        return FALSE;
    }
    log.Print(row->wInkNo == code.iInkCode ? L"Target info found !!\n" : L"Target info not found !!\n");
    log.Print(L"  wInkNo = %d\n", row->wInkNo);
    log.Print(L"  wBmpId = %d\n", row->wBmpId);
    log.Print(L"  wStrId = %d\n", row->wStrId);
    m_wBitmapId = row->wBmpId;
    m_strCartridgeText.LoadString(row->wStrId);
    return TRUE;
}

BOOL CMainFrame2::SetTexts() { return CMainFrameBase::SetTexts() && SetItemString(IDC_SHOP, IDS_SHOP); }

void CMainFrame2::EnableButtons(BOOL bEnable) {
    CMainFrameBase::EnableButtons(bEnable);
    EnableWindow(m_hShop, bEnable);
}

BOOL CMainFrame2::OnVersionCommand(WORD wId) {
    if (wId != IDC_SHOP) return FALSE;
    OnOpenUrl();
    return TRUE;
}

CWStr CMainFrame2::ShopAddress() const {
    // The site number goes into the address unencoded, hence the test for digits; OnOpenUrl takes
    // the empty result as nothing to open.
    if (!IsSiteNumber(m_args.siteNumber)) return CWStr();
    return FillPlaceholders(m_args.urlTemplate,
                            {UrlEncode(m_args.modelId), UrlEncode(m_strCartridgeText), m_args.siteNumber});
}

void CMainFrame2::OnOpenUrl() {
    CTraceLog log(L"CMainFrame2::OnOpenUrl() : start");
    CWStr url = ShopAddress();
    log.Print(L"URL = %s\n", static_cast<LPCWSTR>(url));
    if (url.IsEmpty()) return;
    const INT_PTR iResult =
        reinterpret_cast<INT_PTR>(ShellExecuteW(m_hWnd, L"open", url, nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports success by a value above 32; the value is not a usable handle.
    if (iResult <= 32) log.Print(L"Open failed : Error = %d\n", static_cast<int>(iResult));
}

}  // namespace inkorder
