// Asks the maker's web-link library, named by the printer's driver data file, for the URL of
// a category of web page for the printer's model.
#pragma once
#include <windows.h>

#include "CRootObject.h"
#include "CWStr.h"
#include "Owners.h"

// Web-link categories that the system passes.
inline constexpr int GZ_CT_BUYINK = 2;
inline constexpr int GZ_CT_ELINK = 6;
inline constexpr int GZ_CT_SMART = 7;
inline constexpr int GZ_CT_SINTRO = 11;

class CGoZorvaUrl : public CRootObject {
public:
    explicit CGoZorvaUrl(LPCWSTR lpszPrinter);
    ~CGoZorvaUrl() override;
    CGoZorvaUrl(const CGoZorvaUrl&) = delete;
    CGoZorvaUrl& operator=(const CGoZorvaUrl&) = delete;

    // The driver data file and the model name ("ModelNameI", else "DeviceName" of the section
    // named after the driver); FALSE when neither is there or the printer cannot be opened.
    BOOL LoadModelInfo();
    const CWStr& GetDataFile() const { return m_strDataFile; }
    const CWStr& GetModelName() const { return m_strModelName; }
    // The web-link library beside the data file ("GoZorvaModuleI32", else "GoZorvaModuleI").
    BOOL GetUrlDllPath(CWStr& strPath);
    // 0: the URL with its NUL copied into the buffer; 2: the buffer (*pcbSize bytes) is too
    // small; 1: any failure. *pcbSize is set to the bytes needed in cases 0 and 2.
    int GetGoZorvaUrl(LPWSTR lpszOut, LPCWSTR lpszExtra, int nCategory, DWORD* pcbSize);

private:
    using PFN_GZ_GETURLW = int(WINAPI*)(int, LPCWSTR, LPCWSTR, LPWSTR*);
    using PFN_GZ_FREEW = void(WINAPI*)(LPWSTR);

    int FetchUrl(HMODULE hLibrary, LPWSTR lpszOut, LPCWSTR lpszExtra, int nCategory, DWORD* pcbSize);

    CWStr m_strPrinter;
    CWStr m_strModelName;
    CWStr m_strDataFile;
    CGlobalMemory m_url;  // the last URL fetched (UTF-16 with NUL)
};
