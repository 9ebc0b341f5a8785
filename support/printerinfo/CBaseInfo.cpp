#include "CBaseInfo.h"

#include "CTraceLog.h"
#include "DriverPaths.h"
#include "DriverRegistrySwitch.h"
#include "MonitorTargetKey.h"

namespace {

bool IsEmptyText(LPCWSTR lpsz) { return !lpsz || !*lpsz; }

// A path function of the driver definitions into a 260-character buffer; empty on failure.
template <typename PathFunc>
CWStr DriverPath(PathFunc pathFunc, LPCWSTR lpszDriver, LPCWSTR lpszModel, LPCWSTR lpszPrinter) {
    WCHAR szPath[MAX_PATH] = {};
    if (!pathFunc(szPath, MAX_PATH, lpszDriver, lpszModel, lpszPrinter)) return CWStr();
    return CWStr(szPath);
}

}  // namespace

CBaseInfo::~CBaseInfo() {
    CloseMapHandle();
    DisableDriverRegistry();
}

int CBaseInfo::SetPrinterInformation(LPCWSTR lpszPrinterName, LPCWSTR lpszDriverName, LPCWSTR lpszPortName,
                                     LPCWSTR lpszModelID, LPCWSTR lpszDatFileName, LPCWSTR lpszResourceName,
                                     BOOL* pfCreated) {
    CTraceLog log(L"CBaseInfo::SetPrinterInformation");
    m_iEnablePrnInfo = -1;
    if (IsEmptyText(lpszPrinterName) || IsEmptyText(lpszDriverName) || IsEmptyText(lpszPortName) ||
        IsEmptyText(lpszModelID)) {
        log.Print(L"a name is missing\n");
        return -1;
    }
    // Copies: the arguments may be this object's own texts.
    const CWStr printer(lpszPrinterName), driver(lpszDriverName), port(lpszPortName), model(lpszModelID);
    // The redirection stays on after the refill, whatever follows.
    if (EnableDriverRegistry(DRIVER_REGISTRY_BY_DRIVER, driver) == -1) return -1;
    m_iEnablePrnInfo = 0;

    // Without a profile the information stays partial, but every other field is still
    // refilled for this printer rather than left from the previous one.
    const CWStr profile =
        IsEmptyText(lpszDatFileName) ? DriverPath(GetProfilePath, driver, model, printer) : CWStr(lpszDatFileName);
    const CWStr resource =
        IsEmptyText(lpszResourceName) ? DriverPath(GetResPath, driver, model, printer) : CWStr(lpszResourceName);
    const int iResult = !profile.IsEmpty() && !resource.IsEmpty() ? 1 : 0;
    log.Print(L"profile \"%s\", resource \"%s\"\n", static_cast<LPCWSTR>(profile), static_cast<LPCWSTR>(resource));
    const CWStr bitmap = DriverPath(GetBmpDllPath, driver, model, printer);

    // A new key is filled by the model's library, which (when it is this library) refills
    // this same object; everything this refill found is stored after that nested refill.
    // Without a profile no key is looked for or made: a key made then would never get the
    // model's defaults. A key that lacks them gets them at a refill that has the profile.
    WCHAR szKeyPath[MAX_PATH] = {};
    if (!profile.IsEmpty()) {
        int iPortFlag = 0;
        BOOL bCreated = FALSE;
        const bool bFound =
            FindOrCreateTargetPrnKey(printer, port, model, &iPortFlag, szKeyPath, &bCreated) == 0 && !bCreated;
        if (bFound)
            CompleteTargetPrnKey(profile, model, szKeyPath);
        else if (pfCreated)
            *pfCreated = bCreated;
    }

    PrinterName = printer;
    DriverName = driver;
    PortName = port;
    ModelID = model;
    ProfileName = profile;
    ResourceName = resource;
    BmpResName = bitmap;
    CurrentUserKey = szKeyPath;
    InstallPath = DriverPath(GetInstallPath, driver, model, printer);
    KlvDriverKey = GetDriverDefinitionKey(driver);

    UtilityDllName.Empty();
    CWStr utilityFolder = InstallPath;
    if (utilityFolder.GetAt(utilityFolder.GetLength() - 1) != L'\\') utilityFolder += L"\\";
    WCHAR szUtility[MAX_PATH] = {};
    if (!profile.IsEmpty()) GetPrivateProfileStringW(model, L"UTILITY", L"", szUtility, MAX_PATH, profile);
    if (utilityFolder.GetLength() + lstrlenW(szUtility) < MAX_PATH) UtilityDllName = utilityFolder + szUtility;

    m_iEnablePrnInfo = iResult;
    log.Print(L"result %d\n", iResult);
    return iResult;
}
