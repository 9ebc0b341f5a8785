// Stand-in of the maker's launcher (klvlaunch.EXE). When the environment names a record file
// (KLV_LAUNCH_RECORD), it writes its command line there (UTF-16, no mark) and copies the
// command file given after /FU to the record's name followed by ".cmd"; then it ends. Each
// file appears complete or not at all.
#include <windows.h>

#include <string>

namespace {

bool WriteWhole(const std::wstring& target, const void* data, DWORD cb) {
    std::wstring partial = target + L".part";
    HANDLE h = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(h, data, cb, &written, nullptr) && written == cb;
    CloseHandle(h);
    return ok && MoveFileExW(partial.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    wchar_t record[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(L"KLV_LAUNCH_RECORD", record, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (lstrcmpiW(argv[i], L"/FU") != 0) continue;
        std::wstring cmd = std::wstring(record) + L".cmd";
        std::wstring part = cmd + L".part";
        if (!CopyFileW(argv[i + 1], part.c_str(), FALSE) || !MoveFileExW(part.c_str(), cmd.c_str(), MOVEFILE_REPLACE_EXISTING))
            return 1;
    }
    LPCWSTR lpszCommandLine = GetCommandLineW();
    return WriteWhole(record, lpszCommandLine, static_cast<DWORD>(lstrlenW(lpszCommandLine) * sizeof(wchar_t))) ? 0 : 1;
}
