/*
 * Gets a web link for the printer's model by calling a library that the driver data file names.
 * The constructor reads the data file path and model name, and GetGoZorvaUrl reads them again
 * before it loads the library. FetchUrl then copies the library's text into m_url and from there
 * into the caller's buffer. The library is held for one call only, so its text must be copied and
 * released before that call ends.
 */
#include "CGoZorvaUrl.h"

#include <cwchar>
#include <memory>

#include "CModuleOwner.h"
#include "CTraceLog.h"
#include "DriverDataFile.h"
#include "PrinterDriverInfo.h"

CGoZorvaUrl::CGoZorvaUrl(LPCWSTR lpszPrinter) : m_strPrinter(lpszPrinter) { LoadModelInfo(); }

CGoZorvaUrl::~CGoZorvaUrl() = default;

BOOL CGoZorvaUrl::LoadModelInfo() {
    CPrinterDriverInfo info;
    // On this failure the data file and model name keep their earlier values.
    if (!info.LoadByPrinter(m_strPrinter, 2)) return FALSE;
    m_strDataFile = info.DataFile();
    m_strModelName = ReadDriverDataValue(m_strDataFile, L"ModelNameI", MAX_PATH);
    if (m_strModelName.IsEmpty())
        m_strModelName = ReadIniValue(m_strDataFile, info.DriverName(), L"DeviceName", MAX_PATH);
    return !m_strModelName.IsEmpty();
}

BOOL CGoZorvaUrl::GetUrlDllPath(CWStr& strPath) {
    strPath.Empty();
    CWStr name = ReadDriverDataValue(m_strDataFile, L"GoZorvaModuleI32", MAX_PATH);
    if (name.IsEmpty()) name = ReadDriverDataValue(m_strDataFile, L"GoZorvaModuleI", MAX_PATH);
    int slash = m_strDataFile.ReverseFind();
    // Only a data file with a folder gives a known place for the library.
    if (name.IsEmpty() || slash < 0) return FALSE;
    // The separator is kept: "C:\drv\a.dat" and "x.dll" give "C:\drv\x.dll".
    strPath = m_strDataFile.Left(slash + 1) + name;
    return TRUE;
}

int CGoZorvaUrl::GetGoZorvaUrl(LPWSTR lpszOut, LPCWSTR lpszExtra, int nCategory, DWORD* pcbSize) {
    CTraceLog log(L"CGoZorvaUrl::GetGoZorvaUrl");
    CWStr path;
    if (m_strPrinter.IsEmpty() || !pcbSize || !LoadModelInfo() || !GetUrlDllPath(path)) return 1;
    CModuleOwner library(path);
    if (!library.IsLoaded()) return 1;
    int result = FetchUrl(library.Get(), lpszOut, lpszExtra, nCategory, pcbSize);
    log.Print(L"category %d: result %d\n", nCategory, result);
    return result;
}

int CGoZorvaUrl::FetchUrl(HMODULE hLibrary, LPWSTR lpszOut, LPCWSTR lpszExtra, int nCategory, DWORD* pcbSize) {
    auto getUrl = GetProcAs<PFN_GZ_GETURLW>(hLibrary, "GZ_GetURLW");
    auto freeUrl = GetProcAs<PFN_GZ_FREEW>(hLibrary, "GZ_freeW");
    LPWSTR text = nullptr;
    // A missing GZ_GetURLW counts as an answer of length 0 and ends in result 1 below.
    int length = getUrl ? getUrl(nCategory, m_strModelName, lpszExtra, &text) : 0;
    // The library's answer goes back through its free function, else as global memory.
    const auto release = [freeUrl](LPWSTR p) {
        if (freeUrl)
            freeUrl(p);
        else
            CGlobalMemory(p).Close();
    };
    // Owned before the checks, so every return below releases the text; a null text is not passed
    // to the release function.
    const std::unique_ptr<WCHAR, decltype(release)> answer(text, release);
    if (length <= 0 || !text) return 1;
    // Never read past the text's own NUL, whatever length the library reported.
    size_t chars = wcsnlen(text, static_cast<size_t>(length));
    // Sizes are in bytes: a URL of 10 characters needs 20 plus 2 for the NUL, so 22.
    DWORD cbNeeded = static_cast<DWORD>(chars) * sizeof(WCHAR) + sizeof(WCHAR);
    HGLOBAL copy = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, cbNeeded);
    if (copy) {
        // The NUL is not copied; the zero-filled allocation already supplies it.
        CopyMemory(copy, text, cbNeeded - sizeof(WCHAR));
        m_url.Reset(copy);
    }
    if (!copy) return 1;
    // The caller's size is saved before the same variable receives the needed size. With 20 given
    // and 22 needed, the result is 2 and *pcbSize becomes 22.
    DWORD cbGiven = *pcbSize;
    *pcbSize = cbNeeded;
    // A null buffer therefore works as a question for the size.
    if (!lpszOut || cbGiven < cbNeeded) return 2;
    CopyMemory(lpszOut, m_url.Get(), cbNeeded);
    return 0;
}
