#include "PrinterDriverInfo.h"

#include <winspool.h>

#include "CPrinterHandle.h"

namespace {

constexpr DWORD kMaxDriverInfoBytes = 1u << 20;

LPCWSTR FieldOrEmpty(LPCWSTR field) { return field ? field : L""; }

}  // namespace

BOOL CPrinterDriverInfo::LoadByPrinter(LPCWSTR lpszPrinter, DWORD dwLevel) {
    m_pInfo = nullptr;
    m_dwLevel = dwLevel;
    CPrinterHandle printer(lpszPrinter);
    if (!printer.IsOpen() || (dwLevel != 2 && dwLevel != 3)) return FALSE;
    DWORD needed = 0;
    GetPrinterDriverW(printer.Get(), nullptr, dwLevel, nullptr, 0, &needed);
    if (needed == 0 || needed > kMaxDriverInfoBytes) return FALSE;
    m_buffer.assign(needed, 0);
    if (!GetPrinterDriverW(printer.Get(), nullptr, dwLevel, m_buffer.data(), needed, &needed)) return FALSE;
    m_pInfo = reinterpret_cast<const DRIVER_INFO_3W*>(m_buffer.data());
    return TRUE;
}

BOOL CPrinterDriverInfo::LoadByDriver(LPCWSTR lpszDriver, BOOL bMatchCase, DWORD dwLevel) {
    m_pInfo = nullptr;
    m_dwLevel = dwLevel;
    if (!lpszDriver || !*lpszDriver || (dwLevel != 2 && dwLevel != 3)) return FALSE;
    DWORD needed = 0, count = 0;
    EnumPrinterDriversW(nullptr, nullptr, dwLevel, nullptr, 0, &needed, &count);
    if (needed == 0 || needed > kMaxDriverInfoBytes) return FALSE;
    m_buffer.assign(needed, 0);
    if (!EnumPrinterDriversW(nullptr, nullptr, dwLevel, m_buffer.data(), needed, &needed, &count)) return FALSE;
    size_t stride = dwLevel == 3 ? sizeof(DRIVER_INFO_3W) : sizeof(DRIVER_INFO_2W);
    if (static_cast<size_t>(count) * stride > m_buffer.size()) return FALSE;
    for (DWORD i = 0; i < count; ++i) {
        auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(m_buffer.data() + i * stride);
        if (!info->pName) continue;
        bool same = bMatchCase ? lstrcmpW(info->pName, lpszDriver) == 0 : lstrcmpiW(info->pName, lpszDriver) == 0;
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
    return slash < 0 ? CWStr() : path.Left(slash);
}

CWStr JoinFolderFile(LPCWSTR lpszFolder, LPCWSTR lpszFile) {
    CWStr file(lpszFile);
    if (!lpszFolder || !*lpszFolder || wcschr(file, L'\\')) return file;
    CWStr joined;
    joined.Format(L"%s\\%s", lpszFolder, static_cast<LPCWSTR>(file));
    return joined;
}
