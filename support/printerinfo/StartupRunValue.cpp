/*
 * Builds, takes apart, reads, writes and deletes the logon entry's command line. Format and Parse
 * share the same two constants for the fixed text, so a change to either constant changes what is
 * written and what is recognised alike. Deletion reads the value and goes on only when Parse
 * accepts it, which also supplies the command file to remove.
 */
#include "StartupRunValue.h"

#include <vector>

#include "CRegistryKey.h"
#include "CTraceLog.h"
#include "TempCommandFile.h"

namespace {

constexpr WCHAR kFileSwitch[] = L" /FU \"";
constexpr WCHAR kOriginTail[] = L"\" /EF \"HKCU\"";

bool EndsWith(const std::wstring& text, const std::wstring& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::wstring StartupRunValue::Format() const {
    std::wstring data = L"\"" + program + L"\"" + kFileSwitch + commandFile + kOriginTail;
    // The fixed text takes 20 characters (2 quotes, 6 of kFileSwitch, 12 of kOriginTail), so
    // program and file together may have 499 at most: 519 characters and the NUL.
    if (program.empty() || commandFile.empty() || data.size() >= kRunValueChars) return {};
    return data;
}

BOOL StartupRunValue::Parse(LPCWSTR lpszData) {
    program.clear();
    commandFile.clear();
    const std::wstring data = lpszData ? lpszData : L"";
    if (data.size() >= kRunValueChars || !EndsWith(data, kOriginTail)) return FALSE;
    // The program: quoted (written so), or the text up to " /FU " (older entries).
    size_t programEnd = 0;
    std::wstring path;
    if (!data.empty() && data[0] == L'"') {
        programEnd = data.find(L'"', 1);
        if (programEnd == std::wstring::npos) return FALSE;
        path = data.substr(1, programEnd - 1);
        // Steps past the closing quote: for "C:\t.exe" that quote is at 9, so the switch must
        // begin at 10 and the file at 16.
        ++programEnd;
    } else {
        programEnd = data.find(kFileSwitch);
        if (programEnd == std::wstring::npos) return FALSE;
        path = data.substr(0, programEnd);
    }
    if (path.empty() || data.compare(programEnd, wcslen(kFileSwitch), kFileSwitch) != 0) return FALSE;
    const size_t fileBegin = programEnd + wcslen(kFileSwitch);
    const size_t fileEnd = data.size() - wcslen(kOriginTail);
    // The switch ends and the tail begins with a quote, and one quote can serve as both; the end
    // then lies before the beginning and the subtraction below would wrap.
    if (fileEnd <= fileBegin) return FALSE;
    std::wstring file = data.substr(fileBegin, fileEnd - fileBegin);
    if (file.find(L'"') != std::wstring::npos || !IsTempCommandFileName(file.c_str())) return FALSE;
    // Set only after every check has passed, so a refused text leaves both parts empty.
    program = std::move(path);
    commandFile = std::move(file);
    return TRUE;
}

std::wstring ReadStartupRunValue(LPCWSTR lpszValueName) {
    if (!lpszValueName || !*lpszValueName) return {};
    CRegistryKey run(HKEY_CURRENT_USER, kRunKeyPath, FALSE, KEY_READ);
    DWORD cbData = 0;
    // Expandable text is accepted but returned as stored, with its variable names unreplaced.
    const DWORD dwFlags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
    if (!run.IsOpen() ||
        RegGetValueW(run.GetHandle(), nullptr, lpszValueName, dwFlags, nullptr, nullptr, &cbData) != ERROR_SUCCESS ||
        cbData == 0)
        return {};
    // The extra zeroed character ends the text even when the stored data has no NUL or an odd byte
    // count.
    std::vector<WCHAR> buffer(cbData / sizeof(WCHAR) + 1, L'\0');
    if (RegGetValueW(run.GetHandle(), nullptr, lpszValueName, dwFlags, nullptr, buffer.data(), &cbData) !=
        ERROR_SUCCESS)
        return {};
    return buffer.data();
}

BOOL WriteStartupRunValue(LPCWSTR lpszValueName, const std::wstring& data, REGSAM samExtra, BOOL bCreateKey) {
    if (!lpszValueName || !*lpszValueName) return FALSE;
    CRegistryKey run(HKEY_CURRENT_USER, kRunKeyPath, bCreateKey, KEY_ALL_ACCESS | samExtra);
    return run.IsOpen() && run.SetString(lpszValueName, data.c_str());
}

BOOL DeleteStartupRunValue(LPCWSTR lpszValueName) {
    CTraceLog log(L"DeleteStartupRunValue()");
    StartupRunValue value;
    // A missing or unreadable value reads as empty text, which Parse refuses for want of the tail.
    if (!value.Parse(ReadStartupRunValue(lpszValueName).c_str())) return FALSE;
    // The path is known only from the value, so the file goes while its parts are at hand; the
    // result below speaks for the value alone.
    DeleteTempCommandFile(value.commandFile.c_str());
    CRegistryKey run(HKEY_CURRENT_USER, kRunKeyPath, FALSE, KEY_ALL_ACCESS);
    return run.IsOpen() && RegDeleteValueW(run.GetHandle(), lpszValueName) == ERROR_SUCCESS;
}
