/*
 * Chooses the module for the status sounds by looking up the profile, its language section, the
 * install folder and then the WAVRES value. A failed lookup of the first three ends the
 * constructor early, with no module and IsLoaded FALSE.
 */
#include "CWavResource.h"

#include "CTraceLog.h"
#include "DriverPaths.h"
#include "LanguageSection.h"
#include "CModelSettings.h"
#include "ModuleState.h"

CWavResource::CWavResource(LPCWSTR lpszModelID) {
    CTraceLog log(L"CWavResource::CWavResource");
    WCHAR szPath[MAX_PATH];
    if (!GetProfilePath(szPath, MAX_PATH, pBaseInfo->DriverName, lpszModelID, pBaseInfo->PrinterName)) return;
    m_strProfile = szPath;
    WCHAR szSection[260] = {};
    if (GetLanguageSection(szSection, sizeof szSection, m_strProfile) < 0) return;
    m_strLanguageSection = szSection;
    if (!GetInstallPath(szPath, MAX_PATH, pBaseInfo->DriverName, lpszModelID, pBaseInfo->PrinterName)) return;
    m_strInstallPath = szPath;
    WCHAR szWavRes[MAX_PATH] = {};
    GetPrivateProfileStringW(m_strLanguageSection, L"WAVRES", L"", szWavRes, MAX_PATH, m_strProfile);
    if (szWavRes[0]) {
        // The value names a file of the install folder, never a path of its own.
        if (wcspbrk(szWavRes, L"\\/:") == nullptr) m_library = CModuleOwner(m_strInstallPath + szWavRes);
        m_hModule = m_library.Get();
    } else {
        // Only an absent or empty WAVRES value leads here; a name refused above for its path
        // characters does not fall back to the resource library.
        m_hModule = GetResourceModuleHandle();
    }
    m_bLoaded = m_hModule != nullptr;
    log.Print(L"WAVRES [%s] module %p\n", szWavRes, m_hModule);
}
