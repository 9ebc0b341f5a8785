/*
 * Writes trace lines for nested scopes to one shared file. The constructor samples the switch once
 * and fills m_strPath only when it is on; from then on that path, not the switch, decides whether
 * Print, Dump and the destructor act, so a switch turned midway leaves the indent count balanced.
 * Print and Dump each build a whole line and hand it to WriteLine, which opens the file, appends
 * and closes it.
 */
#include "CTraceLog.h"

#include <shlobj.h>

#include <climits>

#include "CRegistryKey.h"
#include "ModuleFlags.h"
#include "Owners.h"

BOOL CTraceLog::ReadSwitch() {
    CRegistryKey key(HKEY_CURRENT_USER, L"Software\\Zorva\\KLV3");
    SetSwitch(key.GetDWORD(L"log").value_or(0) != 0);
    return IsSwitchOn();
}

void CTraceLog::SetSwitch(BOOL bOn) { ModuleFlags().bTraceOn.store(bOn ? TRUE : FALSE); }

BOOL CTraceLog::IsSwitchOn() { return ModuleFlags().bTraceOn.load(); }

CWStr CTraceLog::GetLogPath() {
    wchar_t szFolder[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(nullptr, szFolder, CSIDL_COMMON_APPDATA, FALSE) || !szFolder[0]) {
        return CWStr(L"C:\\KLV4.LOG");
    }
    // CreateFileW makes the file but not these folders, so without them no line is written.
    return CWStr(szFolder) + L"\\Zorva\\KLV3\\KLV4.LOG";
}

CTraceLog::CTraceLog(LPCWSTR lpszScope) {
    if (!IsSwitchOn()) return;
    m_strPath = GetLogPath();
    m_dwProcessId = GetCurrentProcessId();
    m_dwThreadId = GetCurrentThreadId();
    Print(L"\n");
    Print(L"---\n");
    if (lpszScope) Print(L"%s\n", lpszScope);
    ++ModuleFlags().nTraceIndent;  // two more blanks for the lines of this scope
}

CTraceLog::~CTraceLog() {
    if (!m_strPath.IsEmpty()) --ModuleFlags().nTraceIndent;
}

void CTraceLog::Print(LPCWSTR lpszFormat, ...) {
    if (m_strPath.IsEmpty()) return;
    CWStr strText;
    va_list argList;
    va_start(argList, lpszFormat);
    strText.FormatV(lpszFormat, argList);
    va_end(argList);
    WriteLine(strText);
}

void CTraceLog::Dump(const void* pData, int nLength, LPCWSTR lpszCaption) {
    if (m_strPath.IsEmpty() || !pData || nLength <= 0 || !lpszCaption || !*lpszCaption) return;
    int nCaption = lstrlenW(lpszCaption);
    if (nLength > (INT_MAX - nCaption - 2) / 3) return;
    CWStr strLine;
    // Each byte takes 3 characters, and the last blank becomes the line feed: caption "id:" and 2
    // bytes fill 3 + 6 characters.
    LPWSTR p = strLine.GetBuffer(nCaption + 3 * nLength + 2);
    if (!p) return;
    static const wchar_t kHex[] = L"0123456789ABCDEF";
    wmemcpy(p, lpszCaption, nCaption);
    LPWSTR q = p + nCaption;
    for (const BYTE *b = static_cast<const BYTE*>(pData), *end = b + nLength; b != end; ++b) {
        *q++ = kHex[*b >> 4];
        *q++ = kHex[*b & 0x0F];
        *q++ = L' ';
    }
    q[-1] = L'\n';
    *q = 0;
    strLine.ReleaseBuffer();
    WriteLine(strLine);
}

// Opens the file for this one line (others may write between lines), starts a new file with
// the byte-order mark and appends prefix, indent and text in one write. Failures lose the line.
void CTraceLog::WriteLine(const CWStr& strText) const {
    // Sharing for reading only keeps a second writer out while the file is open, so lines cannot
    // mix; that writer's open fails.
    CScopedHandle file(CreateFileW(m_strPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid()) return;
    DWORD dwWritten = 0;
    if (GetFileSize(file.Get(), nullptr) == 0) {
        static const BYTE kBom[] = {0xFF, 0xFE};
        WriteFile(file.Get(), kBom, sizeof kBom, &dwWritten, nullptr);
    }
    // INVALID_SET_FILE_POINTER can also be the low half of a valid position, so the last error
    // decides.
    if (SetFilePointer(file.Get(), 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
        return;
    }
    DWORD dwTick = GetTickCount();
    CWStr strLine;
    // GetTickCount counts milliseconds since the system started: 125678 prints as minute 2, second
    // 05, millisecond 678.
    strLine.Format(L"%04X;%04X;%5u:%02u.%03u; ", m_dwProcessId, m_dwThreadId, dwTick / 60000, dwTick / 1000 % 60,
                   dwTick % 1000);
    for (LONG n = ModuleFlags().nTraceIndent.load(); n > 0; --n) strLine += L"  ";
    strLine += strText;
    WriteFile(file.Get(), static_cast<LPCWSTR>(strLine), static_cast<DWORD>(strLine.GetLength()) * sizeof(wchar_t),
              &dwWritten, nullptr);
}
