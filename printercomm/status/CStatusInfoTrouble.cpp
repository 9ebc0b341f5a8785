// The troubleshooting help of a status: the driver's utility library, else a help resource
// of the resource library.
#include "CStatusInfo.h"
#include "CModuleOwner.h"
#include "CTraceLog.h"
#include "LanguageSection.h"
#include "ModuleState.h"
#include "StatusContext.h"
#include <memory>

namespace {

constexpr int kTroubleResourceBase = 11010;
constexpr int kStatusPaperJam = 6;
constexpr int kStatusSetup = 19;
constexpr int kSupportPaperJam = 4;
constexpr int kSupportInkWindow = 0;

using UtIsSupportTypeProc = int(WINAPI*)(LPCWSTR lpszPrinter, LPCWSTR lpszDriver, int iType);

// The driver's utility library and the entry points the status model asks about.
class CUtilityLibrary {
public:
    explicit CUtilityLibrary(LPCWSTR lpszPath)
        : m_module(lpszPath != nullptr && *lpszPath != L'\0' ? CModuleOwner(lpszPath) : CModuleOwner()) {}

    bool Loaded() const { return m_module.IsLoaded(); }
    bool Has(const char* lpszName) const { return m_module.Proc<FARPROC>(lpszName) != nullptr; }
    // UtIsSupportTypeW's answer; a library without it answers 0 (the paper-jam question).
    int IsSupportType(LPCWSTR lpszPrinter, LPCWSTR lpszDriver, int iType) const {
        auto pProc = m_module.Proc<UtIsSupportTypeProc>("UtIsSupportTypeW");
        return pProc != nullptr ? pProc(lpszPrinter, lpszDriver, iType) : 0;
    }

private:
    CModuleOwner m_module;
};

// Non-zero TSS key of the troubleshooting number in the user's language section; a
// profile without such a section does not consult the key.
bool TroubleKeyEnabled(LPCWSTR lpszProfile, int iTroubleNo) {
    WCHAR szSection[MAX_PATH] = {};
    if (GetLanguageSection(szSection, sizeof(szSection), lpszProfile) <= 0) {
        return true;
    }
    WCHAR szKey[16];
    wsprintfW(szKey, L"TSS%03d", iTroubleNo);
    return GetPrivateProfileIntW(szSection, szKey, 0, lpszProfile) != 0;
}

// The troubleshooting type the utility library offers for the row; 0 for none.
DWORD UtilityTroubleType(const StatusInfoEntry& row, WORD* pwIndex) {
    const BOOL bLocalCommands = StatusLocalCommandsPossible();
    CUtilityLibrary utility(pBaseInfo->UtilityDllName);
    if (!utility.Loaded()) {
        return TROUBLESHOOT_TYPE_NONE;
    }
    const CWStr strPrinter = pBaseInfo->PrinterName;
    const CWStr strDriver = pBaseInfo->DriverName;
    if (row.iStatusNo == kStatusPaperJam) {
        return utility.IsSupportType(strPrinter, strDriver, kSupportPaperJam) != 0 && utility.Has("WndMethodPaperJamW")
                   ? TROUBLESHOOT_TYPE_PAPERJAM
                   : TROUBLESHOOT_TYPE_NONE;
    }
    if (!bLocalCommands) {
        *pwIndex = static_cast<WORD>(row.iReplaceIndex);
        return utility.Has("WndInkReplacementW") ? TROUBLESHOOT_TYPE_WINDOW : TROUBLESHOOT_TYPE_NONE;
    }
    if (row.iStatusNo == kStatusSetup && pModelSettings->SetupUtility != 0) {
        return utility.Has("UtSetupfromKlvW") ? TROUBLESHOOT_TYPE_SETUP : TROUBLESHOOT_TYPE_NONE;
    }
    // Only a library that answers the question offers the window; one without the query offers
    // its replacement utility.
    if (utility.Has("UtIsSupportTypeW") && utility.IsSupportType(strPrinter, strDriver, kSupportInkWindow) == 0 &&
        utility.Has("WndInkReplacementW")) {
        *pwIndex = static_cast<WORD>(row.iReplaceIndex);
        return TROUBLESHOOT_TYPE_WINDOW;
    }
    return utility.Has("UtInkReplacementW") ? TROUBLESHOOT_TYPE_UTILITY : TROUBLESHOOT_TYPE_NONE;
}

}  // namespace

TsInfo CStatusInfo::TroubleInfo(const StatusInfoEntry& row, LPCWSTR lpszProfile) {
    CTraceLog log(L"CStatusInfo::TroubleInfo");
    TsInfo trouble;
    if (lpszProfile == nullptr || *lpszProfile == L'\0') {
        return trouble;
    }
    if (!TroubleKeyEnabled(lpszProfile, row.iTroubleNo)) {
        log.Print(L"TSS%03d is off\n", row.iTroubleNo);
        return trouble;
    }
    if (row.iReplaceIndex >= 0) {
        WORD wIndex = 0;
        const DWORD dwType = UtilityTroubleType(row, &wIndex);
        if (dwType != TROUBLESHOOT_TYPE_NONE) {
            trouble.dwType = dwType;
            trouble.wReplaceIndex = wIndex;
            log.Print(L"utility type %u index %u\n", dwType, wIndex);
            return trouble;
        }
    }
    const HRSRC hResource =
        FindResourceW(GetResourceModuleHandle(), MAKEINTRESOURCEW(kTroubleResourceBase + row.iTroubleNo), RT_RCDATA);
    if (hResource != nullptr) {
        trouble.dwType = TROUBLESHOOT_TYPE_TEXT;
        trouble.hResource = hResource;
    }
    log.Print(L"type %u\n", trouble.dwType);
    return trouble;
}
