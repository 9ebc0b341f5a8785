// The driver's LMW module for one printer: asked for the path of the user-interface resource
// library. Loaded and initialised by Init, uninitialised and freed on destruction.
#pragma once
#include <windows.h>

#include "CModuleOwner.h"
#include "CWStr.h"

class CLmwModule {
public:
    CLmwModule() = default;
    ~CLmwModule();
    CLmwModule(const CLmwModule&) = delete;
    CLmwModule& operator=(const CLmwModule&) = delete;

    // Finds the module ("LMWModuleI" of the driver data file, in the install folder), loads
    // it, binds its four procedures and initialises it; TRUE when initialised.
    BOOL Init(LPCWSTR lpszPrinter, LPCWSTR lpszDriver, LPCWSTR lpszModel);
    // LMWGetLibraryPath; TRUE when the module answered a path.
    BOOL GetLibraryPath(LPCWSTR lpszSection, LPCWSTR lpszKey, LPWSTR lpszOut, DWORD cchOut);
    const CWStr& GetDriverDataFile() const { return m_strDataFile; }
    const CWStr& GetModuleName() const { return m_strModulePath; }

private:
    struct InitRecord {
        LPCWSTR lpszDriver;
        LPCWSTR lpszDataFile;
        WORD wFlags;
    };
    using PFN_LMWINITIALIZE = BOOL(WINAPI*)(int, const InitRecord*, HANDLE*);
    using PFN_LMWUNINITIALIZE = BOOL(WINAPI*)(HANDLE);
    using PFN_LMWGETLIBRARYPATH = BOOL(WINAPI*)(HANDLE, LPCWSTR, LPCWSTR, LPWSTR, DWORD*);
    using PFN_LMWGETINFORMATION = BOOL(WINAPI*)(HANDLE, DWORD, LPVOID, DWORD*);

    CWStr m_strPrinter, m_strDriver, m_strModel;
    CWStr m_strDataFile;
    CWStr m_strModulePath;
    CModuleOwner m_module;
    PFN_LMWINITIALIZE m_pfnInitialize = nullptr;
    PFN_LMWUNINITIALIZE m_pfnUnInitialize = nullptr;
    PFN_LMWGETLIBRARYPATH m_pfnGetLibraryPath = nullptr;
    PFN_LMWGETINFORMATION m_pfnGetInformation = nullptr;
    HANDLE m_hLmw = nullptr;
    BOOL m_bInitialized = FALSE;
};
