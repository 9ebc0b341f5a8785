// Stand-in of the driver's LMW module. LMWInitialize takes the driver's data file;
// LMWGetLibraryPath(section, key) reads that key of the data file, a library's file name,
// and answers it as a full path in the data file's folder.
#include <windows.h>

#include <string>

namespace {

struct LmwInitRecord {
    LPCWSTR driverName;
    LPCWSTR dataFile;
    WORD flags;
};

struct LmwSession {
    std::wstring driverName;
    std::wstring dataFile;
};

}  // namespace

extern "C" {

BOOL WINAPI LMWInitialize(int version, const LmwInitRecord* record, HANDLE* handle) {
    if (!handle) return FALSE;
    *handle = nullptr;
    if (version != 1 || !record || !record->dataFile || !*record->dataFile) return FALSE;
    auto* session = new LmwSession{record->driverName ? record->driverName : L"", record->dataFile};
    *handle = session;
    return TRUE;
}

BOOL WINAPI LMWGetLibraryPath(HANDLE handle, LPCWSTR section, LPCWSTR key, LPWSTR path, DWORD* size) {
    auto* session = static_cast<LmwSession*>(handle);
    if (!session || !section || !key || !path || !size || *size == 0) return FALSE;
    wchar_t name[MAX_PATH] = {};
    if (GetPrivateProfileStringW(section, key, L"", name, MAX_PATH, session->dataFile.c_str()) == 0) return FALSE;
    size_t slash = session->dataFile.find_last_of(L'\\');
    if (slash == std::wstring::npos) return FALSE;
    std::wstring full = session->dataFile.substr(0, slash + 1) + name;
    if (full.size() + 1 > *size) return FALSE;
    lstrcpynW(path, full.c_str(), static_cast<int>(*size));
    *size = static_cast<DWORD>(full.size() + 1);
    return TRUE;
}

BOOL WINAPI LMWGetInformation(HANDLE handle, DWORD, LPVOID, DWORD*) { return handle != nullptr; }

BOOL WINAPI LMWUnInitialize(HANDLE handle) {
    delete static_cast<LmwSession*>(handle);
    return TRUE;
}

}  // extern "C"
