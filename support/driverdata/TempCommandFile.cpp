/*
 * Recognises command files by folder and name, deletes those it recognises, and formats and writes
 * command text. The name test brings both the given path and the temporary-files folder into
 * canonical form before comparing them. IsTempCommandFile adds the test that the file exists, and
 * DeleteTempCommandFile goes through it.
 */
#include "TempCommandFile.h"

#include "CTempFile.h"

namespace {

// Full, long form of a path; empty when it cannot be had.
std::wstring CanonicalPath(LPCWSTR lpszPath) {
    WCHAR szFull[MAX_PATH];
    DWORD n = GetFullPathNameW(lpszPath, MAX_PATH, szFull, nullptr);
    if (n == 0 || n >= MAX_PATH) return {};
    WCHAR szLong[MAX_PATH];
    n = GetLongPathNameW(szFull, szLong, MAX_PATH);
    // GetLongPathNameW fails for a path that does not exist; the full path then serves, so that a
    // file not yet created can still be judged by name.
    if (n == 0 || n >= MAX_PATH) return szFull;
    return szLong;
}

bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

}  // namespace

std::wstring GetTempFolderPath() {
    WCHAR szFolder[MAX_PATH + 1] = {};
    DWORD n = GetTempPathW(MAX_PATH, szFolder);
    if (n == 0 || n >= MAX_PATH) return L".\\";
    return szFolder;
}

BOOL IsTempCommandFile(LPCWSTR lpszPath) {
    if (!lpszPath || !*lpszPath) return FALSE;
    DWORD dwAttr = GetFileAttributesW(lpszPath);
    if (dwAttr == INVALID_FILE_ATTRIBUTES || (dwAttr & FILE_ATTRIBUTE_DIRECTORY)) return FALSE;
    return IsTempCommandFileName(lpszPath);
}

BOOL IsTempCommandFileName(LPCWSTR lpszPath) {
    if (!lpszPath || !*lpszPath) return FALSE;
    // The full form resolves ".." steps, so a path that leaves the folder is compared by where it
    // ends up.
    std::wstring file = CanonicalPath(lpszPath);
    std::wstring temp = CanonicalPath(GetTempFolderPath().c_str());
    if (file.empty() || temp.empty()) return FALSE;
    if (temp.back() != L'\\') temp += L'\\';

    size_t slash = file.find_last_of(L'\\');
    if (slash == std::wstring::npos) return FALSE;
    std::wstring folder = file.substr(0, slash + 1);
    std::wstring name = file.substr(slash + 1);
    // The prefix alone is not enough: "Z_K" fails and "z_k1" passes.
    return EqualNoCase(folder, temp) && name.size() > 3 && EqualNoCase(name.substr(0, 3), L"Z_K");
}

BOOL DeleteTempCommandFile(LPCWSTR lpszPath) {
    if (!IsTempCommandFile(lpszPath)) return FALSE;
    return DeleteFileW(lpszPath);
}

std::wstring CountedSwitch(LPCWSTR lpszName, const std::wstring& value) {
    // The length counts UTF-16 units without the quotes: name F with the value a b gives /F3 "a
    // b".
    return std::wstring(L"/") + lpszName + std::to_wstring(value.size()) + L" \"" + value + L"\"";
}

BOOL WriteCommandText(CTempFile& file, const std::wstring& text) {
    DWORD dwWritten = 0;
    return file.Write(text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)), &dwWritten);
}
