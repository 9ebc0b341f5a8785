// PrGetGoZorvaUrl: the address of one of the maker's web pages for a printer (support,
// ordering-service introduction, buy-ink, smart ordering, or any category of the web-link
// library), copied into the caller's buffer with a size handshake.
#include <windows.h>

#include <memory>

#include "BuyNowLinks.h"
#include "CGetPrinterStatus.h"
#include "CGoZorvaUrl.h"
#include "CPrinterStatus.h"
#include "CRegistryKey.h"
#include "CStatusInfo.h"
#include "DriverRegistrySwitch.h"
#include "ExportScope.h"
#include "IoUrlKey.h"
#include "ModuleState.h"
#include "Owners.h"
#include "PrinterFunctions.h"
#include "OrdinalText.h"

namespace {

constexpr DWORD SUPPORT_URL_HINT = 260;  // bytes
constexpr UINT IDS_BUYINK_PREFIX = 31085;

enum class UrlSource { Library, Copy, Missing };

struct UrlAnswer {
    UrlSource source = UrlSource::Missing;
    CWStr strUrl;         // for Copy
    CWStr strAdditional;  // for Library: the text handed to the web-link library
};

// A local-machine key for reading, in the native view, else in the 32-bit view.
std::unique_ptr<CRegistryKey> OpenMachineKey(const CWStr& strPath) {
    auto key = std::make_unique<CRegistryKey>(HKEY_LOCAL_MACHINE, strPath, FALSE, KEY_READ);
    if (!key->IsOpen()) {
        key = std::make_unique<CRegistryKey>();
        key->OpenHklm32(strPath);
    }
    return key;
}

CWStr SupportUrlOf(const CWStr& strPath) {
    std::unique_ptr<CRegistryKey> key = OpenMachineKey(strPath);
    return key->IsOpen() ? key->QueryString(L"TSupportURL", L"", SUPPORT_URL_HINT) : CWStr();
}

// Category 6: "TSupportURL" of the driver's TS_URL key's subkey "E", else of the first subkey
// that has one. Missing when the key itself is missing; an empty address is still an answer.
bool FindSupportUrl(LPCWSTR lpszDriver, CWStr& strUrl) {
    CWStr path;
    path.Format(L"software\\Zorva\\%s TS_URL", lpszDriver);
    if (path.IsEmpty()) return false;
    std::unique_ptr<CRegistryKey> key = OpenMachineKey(path);
    if (!key->IsOpen()) return false;
    strUrl = SupportUrlOf(path + L"\\E");
    for (DWORD i = 0; strUrl.IsEmpty(); ++i) {
        CWStr name = key->EnumKey(i);
        if (name.IsEmpty()) break;
        strUrl = SupportUrlOf(path + L"\\" + name);
    }
    return true;
}

// The printer's ink levels as the shop's address suffix, when the model allows it; empty when
// the status cannot be read.
CWStr InkLevelText() {
    CWStr strFormat;
    if (!GetEnableStatUrl(strFormat)) return CWStr();
    CGetPrinterStatus reader;
    CGlobalMemory block;
    const int iLength = reader.ProcMain(pBaseInfo->PrinterName, block.Receive());
    CWStr text;
    if (HGLOBAL hBlock = block.Get(); iLength > 0 && hBlock) {
        const CGlobalLock lock(hBlock);
        const auto* pReply = lock.As<const BYTE>();
        CStatusInfo info;
        std::unique_ptr<CPrinterStatus> status =
            pReply ? info.CreateStatusObject(reader.GetChannelId(), pReply, iLength, 0, 0, 0) : nullptr;
        if (status) CPrinterStatus::GetInkStatusURL(text, &status->GetStatusData());
    }
    return text;
}

// Category 2: the shop's order address, with the ink levels when the model allows it. The
// resource library is lent for the ink-level and prefix strings.
UrlAnswer BuyInkUrl(CExportScope& scope, LPCWSTR lpszDriver, LPCWSTR lpszAdditional) {
    UrlAnswer answer;
    CWStr url;
    if (!GetNewInkOrderURL(L"INK_OrderURL", lpszDriver, kUrlByDriverName, url)) return answer;
    if (!scope.LendResources(pBaseInfo->ResourceName)) {
        DisableDriverRegistry();
        return answer;
    }
    CWStr inkText = InkLevelText();
    if (IsSameText(url, kWebLinkMarker)) {
        if (inkText.GetAt(0) == L'&') inkText = inkText.Mid(1);
        answer.source = UrlSource::Library;
        answer.strAdditional = inkText + lpszAdditional;
    } else {
        CWStr prefix;
        prefix.LoadString(IDS_BUYINK_PREFIX);
        answer.source = UrlSource::Copy;
        answer.strUrl = prefix + url + inkText;
    }
    return answer;
}

// An address of the driver's settings: the exact marker hands the category to the web-link
// library, anything else is copied as it stands.
UrlAnswer FromSetting(bool bFound, const CWStr& strUrl, LPCWSTR lpszAdditional) {
    UrlAnswer answer;
    if (!bFound) return answer;
    if (IsSameText(strUrl, kWebLinkMarker)) {
        answer.source = UrlSource::Library;
        answer.strAdditional = lpszAdditional;
    } else {
        answer.source = UrlSource::Copy;
        answer.strUrl = strUrl;
    }
    return answer;
}

UrlAnswer FindUrl(CExportScope& scope, int iCategory, LPCWSTR lpszDriver, LPCWSTR lpszAdditional) {
    if (!lpszAdditional) lpszAdditional = L"";
    CWStr url;
    switch (iCategory) {
    case GZ_CT_ELINK: return FromSetting(FindSupportUrl(lpszDriver, url), url, lpszAdditional);
    case GZ_CT_SINTRO:
        return FromSetting(GetSmrtQuorilIntroURL(L"INK_IntroURL", lpszDriver, kUrlByDriverName, url), url,
                           lpszAdditional);
    case GZ_CT_SMART:
        return FromSetting(GetNewInkOrderURL(L"INK_SmartURL", lpszDriver, kUrlByDriverName, url), url, lpszAdditional);
    case GZ_CT_BUYINK: return BuyInkUrl(scope, lpszDriver, lpszAdditional);
    default: return UrlAnswer{UrlSource::Library, CWStr(), lpszAdditional};
    }
}

// Copies the address with its NUL when the caller's size allows; *pcbSize gets the bytes needed.
int CopyUrl(const CWStr& strUrl, int* pcbSize, LPWSTR pszUrl) {
    const int cbNeeded = (strUrl.GetLength() + 1) * static_cast<int>(sizeof(WCHAR));
    const int cbGiven = *pcbSize;
    *pcbSize = cbNeeded;
    if (!pszUrl || cbGiven < cbNeeded) return 2;
    CopyMemory(pszUrl, static_cast<LPCWSTR>(strUrl), cbNeeded);
    return 0;
}

int AskWebLinkLibrary(int iCategory, const CWStr& strAdditional, int* pcbSize, LPWSTR pszUrl) {
    CGoZorvaUrl webLink(pBaseInfo->PrinterName);
    DWORD cbSize = *pcbSize > 0 ? static_cast<DWORD>(*pcbSize) : 0;
    const int iResult = webLink.GetGoZorvaUrl(
        pszUrl, strAdditional.IsEmpty() ? nullptr : static_cast<LPCWSTR>(strAdditional), iCategory, &cbSize);
    if (iResult == 0 || iResult == 2) *pcbSize = static_cast<int>(cbSize);
    return iResult;
}

}  // namespace

extern "C" __declspec(dllexport) int WINAPI
    PrGetGoZorvaUrl(LPCWSTR PrinterName, LPCWSTR DriverName, LPCWSTR PortName, LPCWSTR ModelID, int Category,
                    LPCWSTR Additional, int* pcbSize, LPWSTR pszUrl) {
    CExportScope scope(ExportId::PrGetGoZorvaUrl,
                       {.printer = PrinterName, .driver = DriverName, .port = PortName, .model = ModelID});
    if (scope.RefillResult() < 0) return scope.Exit(-1);
    if (!pcbSize) return scope.Exit(1);
    const int iCategory = Category & 0xFF;
    UrlAnswer answer = FindUrl(scope, iCategory, pBaseInfo->DriverName, Additional);
    int iResult = 1;
    if (answer.source == UrlSource::Copy)
        iResult = CopyUrl(answer.strUrl, pcbSize, pszUrl);
    else if (answer.source == UrlSource::Library)
        iResult = AskWebLinkLibrary(iCategory, answer.strAdditional, pcbSize, pszUrl);
    scope.Log().Print(L"category %d, size %d\n", iCategory, *pcbSize);
    return scope.Exit(iResult);
}
