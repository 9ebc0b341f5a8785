/*
 * Fetches driver records from the spooler and answers from one of them. Both loaders fill m_buffer
 * and point m_pInfo at a record inside it; the record's strings lie in that buffer too, so the
 * getters hand out copies that outlast the next load. Until a load succeeds the getters return
 * empty text.
 */
#include "PrinterDriverInfo.h"

#include <winspool.h>

#include "CPrinterHandle.h"
#include "OrdinalText.h"

namespace {

constexpr DWORD kMaxDriverInfoBytes = 1u << 20;
constexpr DWORD kFirstDriverInfoBytes = 4096;

LPCWSTR FieldOrEmpty(LPCWSTR field) { return field ? field : L""; }

}  // namespace

BOOL CPrinterDriverInfo::LoadByPrinter(LPCWSTR lpszPrinter, DWORD dwLevel) {
    // Cleared first, so that a failed load does not leave a pointer into a replaced buffer.
    m_pInfo = nullptr;
    m_dwLevel = dwLevel;
    CPrinterHandle printer(lpszPrinter);
    if (!printer.IsOpen() || (dwLevel != 2 && dwLevel != 3)) return FALSE;
    // A first buffer that holds a usual driver's record saves the spooler the question of its size.
    m_buffer.assign(kFirstDriverInfoBytes, 0);
    DWORD needed = 0;
    if (!GetPrinterDriverW(printer.Get(), nullptr, dwLevel, m_buffer.data(), kFirstDriverInfoBytes, &needed)) {
        // Only a buffer that was too small earns a second try, and only for a size above 4096 and
        // up to 1048576 bytes.
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= kFirstDriverInfoBytes ||
            needed > kMaxDriverInfoBytes)
            return FALSE;
        m_buffer.assign(needed, 0);
        if (!GetPrinterDriverW(printer.Get(), nullptr, dwLevel, m_buffer.data(), needed, &needed)) return FALSE;
    }
    // Level 2 records are read through this type as well, because DRIVER_INFO_3W begins with the
    // members of DRIVER_INFO_2W. The help file lies beyond them, which is why HelpFile checks the
    // level.
    m_pInfo = reinterpret_cast<const DRIVER_INFO_3W*>(m_buffer.data());
    return TRUE;
}

BOOL CPrinterDriverInfo::LoadByDriver(LPCWSTR lpszDriver, BOOL bMatchCase, DWORD dwLevel) {
    m_pInfo = nullptr;
    m_dwLevel = dwLevel;
    if (!lpszDriver || !*lpszDriver || (dwLevel != 2 && dwLevel != 3)) return FALSE;
    DWORD needed = 0, count = 0;
    // Called without a buffer just to learn the size, so its result is not tested; a size of 0
    // means there is nothing to search.
    EnumPrinterDriversW(nullptr, nullptr, dwLevel, nullptr, 0, &needed, &count);
    if (needed == 0 || needed > kMaxDriverInfoBytes) return FALSE;
    m_buffer.assign(needed, 0);
    if (!EnumPrinterDriversW(nullptr, nullptr, dwLevel, m_buffer.data(), needed, &needed, &count)) return FALSE;
    // The records are packed at the size of their own level, so the step follows dwLevel and not
    // the pointer's type.
    size_t stride = dwLevel == 3 ? sizeof(DRIVER_INFO_3W) : sizeof(DRIVER_INFO_2W);
    if (static_cast<size_t>(count) * stride > m_buffer.size()) return FALSE;
    for (DWORD i = 0; i < count; ++i) {
        auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(m_buffer.data() + i * stride);
        if (!info->pName) continue;
        bool same = bMatchCase ? IsSameText(info->pName, lpszDriver) : IsSameTextNoCase(info->pName, lpszDriver);
        if (same) {
            m_pInfo = info;
            return TRUE;
        }
    }
    return FALSE;
}

CWStr CPrinterDriverInfo::DriverName() const { return CWStr(m_pInfo ? FieldOrEmpty(m_pInfo->pName) : L""); }

CWStr CPrinterDriverInfo::DriverPath() const { return CWStr(m_pInfo ? FieldOrEmpty(m_pInfo->pDriverPath) : L""); }

CWStr CPrinterDriverInfo::DataFile() const { return CWStr(m_pInfo ? FieldOrEmpty(m_pInfo->pDataFile) : L""); }

CWStr CPrinterDriverInfo::HelpFile() const {
    return CWStr(m_pInfo && m_dwLevel == 3 ? FieldOrEmpty(m_pInfo->pHelpFile) : L"");
}

CWStr DirectoryOfPath(LPCWSTR lpszPath) {
    CWStr path(lpszPath);
    int slash = path.ReverseFind();
    // "C:\a\b.dll" gives "C:\a", and "C:\b.dll" gives "C:".
    return slash < 0 ? CWStr() : path.Left(slash);
}

CWStr JoinFolderFile(LPCWSTR lpszFolder, LPCWSTR lpszFile) {
    CWStr file(lpszFile);
    if (!lpszFolder || !*lpszFolder || wcschr(file, L'\\')) return file;
    CWStr joined;
    // The folder is expected without a trailing backslash, as DirectoryOfPath returns it;
    // otherwise the backslash is doubled.
    joined.Format(L"%s\\%s", lpszFolder, static_cast<LPCWSTR>(file));
    return joined;
}
