/*
 * Decides whether a popup may be shown for one ink, gathers what it needs and runs it. The checks
 * go from the arguments through the printer's Disable value and the mutex to the driver's paths
 * and the two libraries, and the version is chosen last. A failed check returns 0 at once, and
 * scope objects give back what was acquired, in reverse order. They live until Run has returned,
 * which keeps the library handles in args valid for the dialog.
 */
#include "CallPackagePopUp.h"

#include <memory>

#include "CDatReader.h"
#include "CMainFrame.h"
#include "CMainFrame2.h"
#include "CModuleOwner.h"
#include "CRegistryKey.h"
#include "CTraceLog.h"
#include "DriverPaths.h"
#include "DriverRegistrySwitch.h"
#include "KernelObjectName.h"
#include "LanguageSection.h"
#include "ModuleState.h"
#include "MonitorTargetKey.h"
#include "Owners.h"
#include "ShopSiteNumber.h"
#include "OrdinalText.h"

namespace {

constexpr UINT IDS_SHOP_ADDRESS = 31139;

bool IsEmptyText(LPCWSTR p) { return !p || !*p; }

// The redirection of local-machine reads through the driver's registry library for the call.
class CDriverRegistryScope {
public:
    explicit CDriverRegistryScope(LPCWSTR lpszDriver)
        : m_iResult(EnableDriverRegistry(DRIVER_REGISTRY_BY_DRIVER, lpszDriver)) {}
    // Runs after a failed start as well, so DisableDriverRegistry is called on every way out of
    // the scope.
    ~CDriverRegistryScope() { DisableDriverRegistry(); }
    // Not copyable, because a copy would end the redirection a second time.
    CDriverRegistryScope(const CDriverRegistryScope&) = delete;
    CDriverRegistryScope& operator=(const CDriverRegistryScope&) = delete;
    bool Failed() const { return m_iResult == -1; }

private:
    int m_iResult;
};

// The popup's libraries lent as the current string module for the call.
class CStringModuleScope {
public:
    explicit CStringModuleScope(HMODULE hModule) { SetStringModuleHandle(hModule); }
    // Sets null and does not restore an earlier module, so these scopes must not be nested.
    ~CStringModuleScope() { SetStringModuleHandle(nullptr); }
    CStringModuleScope(const CStringModuleScope&) = delete;
    CStringModuleScope& operator=(const CStringModuleScope&) = delete;
};

CWStr ProfileString(LPCWSTR lpszSection, LPCWSTR lpszKey, LPCWSTR lpszProfile) {
    WCHAR szValue[MAX_PATH] = {};
    // A missing key gives an empty text through the empty default, and a longer value is cut to
    // MAX_PATH - 1 characters.
    GetPrivateProfileStringW(lpszSection, lpszKey, L"", szValue, MAX_PATH, lpszProfile);
    return CWStr(szValue);
}

// "<install path>\<file>"; empty without a file name.
CWStr LibraryPath(const CWStr& installPath, const CWStr& file) {
    // Without this test a missing profile entry would give the path of the install folder itself.
    return file.IsEmpty() ? CWStr() : installPath + L"\\" + file;
}

// The status "LH" becomes "Low2" in version 2 but "End" in version 1, and "End" makes the dialog
// disable its print button.
CWStr StateText(LPCWSTR lpszInkStatus, bool bVersion2) {
    if (IsSameText(lpszInkStatus, L"L")) return L"Low";
    if (bVersion2 && IsSameText(lpszInkStatus, L"LH")) return L"Low2";
    return L"End";
}

}  // namespace

int CallPackagePopUp(LPCWSTR lpszPrinter, LPCWSTR lpszDriver, LPCWSTR lpszPort, LPCWSTR lpszModelID,
                     LPCWSTR lpszInkNumber, LPCWSTR lpszInkStatus) {
    CTraceLog log(L"CallPackagePopUp() : start");
    // The code below uses all six texts without testing them again.
    for (LPCWSTR p : {lpszPrinter, lpszDriver, lpszPort, lpszModelID, lpszInkNumber, lpszInkStatus}) {
        if (IsEmptyText(p)) return 0;
    }
    log.Print(L"csPrinterName = %s\n", lpszPrinter);
    log.Print(L"csDriverName = %s\n", lpszDriver);
    log.Print(L"csPortName = %s\n", lpszPort);
    log.Print(L"csMdlID = %s\n", lpszModelID);
    log.Print(L"csInkNumber = %s\n", lpszInkNumber);
    log.Print(L"csInkStatus = %s\n", lpszInkStatus);

    // Stands before the first registry read so that it covers all of them, and is undone after the
    // libraries and the mutex are released.
    CDriverRegistryScope redirection(lpszDriver);
    if (redirection.Failed()) return 0;
    WCHAR szKey[MAX_PATH] = {};
    int iPortFlag = 0;
    FindOrCreateTargetPrnKey(lpszPrinter, lpszPort, lpszModelID, &iPortFlag, szKey, nullptr);
    // The key is this call's own: calls for other printers may run on other threads.
    const CWStr keyPath(szKey);
    {
        CRegistryKey icjp(HKEY_CURRENT_USER, keyPath + L"\\IC_JP", FALSE, KEY_READ);
        // A missing IC_JP key suppresses the popup just as Disable = 1 does; a missing Disable
        // value counts as 0 and lets it through.
        if (!icjp.IsOpen() || icjp.QueryDWORD(L"Disable", 0) == 1) return 0;
    }

    // One popup per printer and ink: the name the ink-monitor launcher tests too. Creating it
    // is the test, so two calls at the same instant cannot both pass.
    CWStr mutexName = ToMutexName(lpszPrinter) + lpszInkNumber;
    // The mutex is not owned, since only the existence of its name matters. The handle stays open
    // until this function returns, so the name is taken for as long as the popup runs.
    CScopedHandle mutex(CreateMutexW(nullptr, FALSE, mutexName));
    if (!mutex.Get()) {
        log.Print(L"CreateMutex failed !!\n");
        return 0;
    }
    // CreateMutexW also returns a valid handle when the name exists, so only the last error tells
    // the cases apart. No call that changes it may be put in between.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        log.Print(L"OpenMutex success !!\n");
        return 0;
    }

    const CWStr driverKey = GetDriverDefinitionKey(lpszDriver);
    CDatReader reader;
    const CWStr installPath = reader.GetPrivateRegString(lpszPrinter, driverKey, L"InstallPath");
    const CWStr modelId = reader.GetPrivateRegString(lpszPrinter, driverKey, L"ModelID");
    CWStr profile = reader.GetPrivateRegString(lpszPrinter, driverKey, L"Profile");
    // Without a Profile value the path comes from a key named after the model, in a value of the
    // same name: for model M1, value M1 under the key ending in \Profile\M1.
    if (profile.IsEmpty() && !modelId.IsEmpty()) {
        profile =
            reader.GetPrivateRegString(lpszPrinter, CWStr(L"Software\\Zorva\\KLV3\\Profile\\") + modelId, modelId);
    }
    if (profile.IsEmpty() || installPath.IsEmpty() || modelId.IsEmpty()) return 0;

    WCHAR szSection[MAX_PATH] = {};
    if (GetLanguageSection(szSection, sizeof szSection, profile) <= 0) return 0;
    CModuleOwner resource(LibraryPath(installPath, ProfileString(szSection, L"RESDLL", profile)));
    if (!resource.IsLoaded()) return 0;
    // Must come before the first string is loaded by id. As it is declared after resource, it is
    // destroyed first, and the string module is null again before the library's owner goes.
    CStringModuleScope strings(resource.Get());
    // The bitmap library is named in the model's section of the profile, the resource library in
    // the language's section.
    CModuleOwner bitmaps(LibraryPath(installPath, ProfileString(modelId, L"BMPDLL", profile)));
    if (!bitmaps.IsLoaded()) return 0;

    PackagePopupArgs args;
    args.keyPath = keyPath;
    args.printer = lpszPrinter;
    args.driver = lpszDriver;
    args.port = lpszPort;
    args.inkNumber = lpszInkNumber;
    args.modelId = modelId;
    args.hResource = resource.Get();
    args.hBitmaps = bitmaps.Get();
    // Looked up with the caller's model ID, whereas args.modelId, which goes into the shop
    // address, is the one read from the registry.
    args.siteNumber = GetQuorilJpSiteNo(lpszModelID, profile);
    log.Print(L"csSiteNo = %s\n", static_cast<LPCWSTR>(args.siteNumber));
    args.urlTemplate.LoadString(IDS_SHOP_ADDRESS);
    log.Print(L"csUrl(for resource) = %s\n", static_cast<LPCWSTR>(args.urlTemplate));
    const bool bDialogV2 =
        FindResourceW(resource.Get(), MAKEINTRESOURCEW(inkorder::CMainFrame2::IDD), RT_DIALOG) != nullptr;
    const bool bInkTable =
        FindResourceW(resource.Get(), MAKEINTRESOURCEW(inkorder::CMainFrame2::IDR_INK_TABLE), RT_RCDATA) != nullptr;
    log.Print(L"hDlgV2Rsrc(for resource) = %d\n", bDialogV2);
    log.Print(L"hInkTblRsrc(for resource) = %d\n", bInkTable);

    std::unique_ptr<inkorder::CMainFrameBase> popup;
    // Version 2 needs all four: the number and the template make the address, and the dialog and
    // the ink table its window and contents. If one is missing, version 1 manages with the
    // colour's bitmap id.
    if (!args.siteNumber.IsEmpty() && !args.urlTemplate.IsEmpty() && bDialogV2 && bInkTable) {
        log.Print(L"Execute QUORIL Version 2\n");
        // The state must be set before the popup is made, because the dialog copies args in its
        // constructor.
        args.state = StateText(lpszInkStatus, true);
        popup = std::make_unique<inkorder::CMainFrame2>(args);
    } else {
        log.Print(L"Execute QUORIL Version 1\n");
        args.state = StateText(lpszInkStatus, false);
        popup = std::make_unique<inkorder::CMainFrame>(args);
    }
    popup->Run();
    return 0;
}
