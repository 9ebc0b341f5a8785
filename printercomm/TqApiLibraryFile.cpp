/*
 * Loads a library by full path or bare file name, with a different search rule for each.
 */
#include "TqApiLibraryFile.h"

#include <cwchar>
#include <cwctype>

namespace {

bool IsFullPath(LPCWSTR p) {
    bool bDrive = iswalpha(p[0]) && p[1] == L':' && (p[2] == L'\\' || p[2] == L'/');
    bool bUnc = (p[0] == L'\\' || p[0] == L'/') && (p[1] == L'\\' || p[1] == L'/');
    return bDrive || bUnc;
}

}  // namespace

HMODULE LoadTqApiLibrary(LPCWSTR lpszFile) {
    if (!lpszFile || !*lpszFile) return nullptr;
    // The altered search path makes Windows look for the library's own dependencies in its folder.
    if (IsFullPath(lpszFile)) return LoadLibraryExW(lpszFile, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    // Drive-relative names such as "C:x.dll" also end here.
    if (wcspbrk(lpszFile, L"\\/:")) return nullptr;
    return LoadLibraryExW(lpszFile, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}
