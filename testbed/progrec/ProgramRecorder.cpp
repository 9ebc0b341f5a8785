// Stand-in of the programs that the tray program and the library start (the launcher, the
// driver's menu program, the driver-update program, the tray program itself in tests): it
// records how it was started and the command file it was given, and deletes that file as
// the real programs do after reading it.
//
// Scripted through the environment:
//   KLV_PROGREC_DIR  folder of the records; without it the program only ends. The n-th start
//                    of a program (n from 1, claimed with <name>.<n>.claim) writes
//                    <name>.<n>.file (the bytes of the /FU file, when there is one) and then
//                    <name>.<n>.line (the command line, UTF-16), where <name> is the
//                    program's file name without folder, in lower case.
#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

namespace {

std::wstring Environment(LPCWSTR lpszName) {
    WCHAR szValue[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableW(lpszName, szValue, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(szValue) : std::wstring();
}

bool ReadAll(const std::wstring& path, std::vector<char>& data) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD size = GetFileSize(h, nullptr), read = 0;
    data.resize(size);
    const bool ok = size == INVALID_FILE_SIZE ? false : (size == 0 || ReadFile(h, data.data(), size, &read, nullptr));
    CloseHandle(h);
    return ok && read == size;
}

// Written under a temporary name and renamed, so a record appears whole or not at all.
bool WriteAll(const std::wstring& path, const void* data, size_t size) {
    const std::wstring partial = path + L".part";
    HANDLE h = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = size == 0 || (WriteFile(h, data, static_cast<DWORD>(size), &written, nullptr) && written == size);
    CloseHandle(h);
    return ok && MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// The quoted value after " /FU ", found in the temporary-files folder when it has no folder.
std::wstring CommandFile(const std::wstring& commandLine) {
    const size_t at = commandLine.find(L"/FU \"");
    if (at == std::wstring::npos) return {};
    const size_t begin = at + 5, end = commandLine.find(L'"', begin);
    if (end == std::wstring::npos) return {};
    std::wstring file = commandLine.substr(begin, end - begin);
    if (file.find(L'\\') == std::wstring::npos) {
        WCHAR szTemp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, szTemp);
        file = szTemp + file;
    }
    return file;
}

std::wstring ProgramName() {
    WCHAR szPath[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, szPath, MAX_PATH);
    std::wstring name = szPath;
    name = name.substr(name.find_last_of(L'\\') + 1);
    name = name.substr(0, name.find_last_of(L'.'));
    std::transform(name.begin(), name.end(), name.begin(), [](wchar_t c) { return std::towlower(c); });
    return name;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    const std::wstring folder = Environment(L"KLV_PROGREC_DIR");
    if (folder.empty()) return 0;
    const std::wstring commandLine = GetCommandLineW();
    std::wstring base;
    for (int n = 1; n < 1000 && base.empty(); ++n) {
        const std::wstring candidate = folder + L"\\" + ProgramName() + L"." + std::to_wstring(n);
        HANDLE h = CreateFileW((candidate + L".claim").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) continue;
        CloseHandle(h);
        base = candidate;
    }
    if (base.empty()) return 1;
    const std::wstring file = CommandFile(commandLine);
    std::vector<char> bytes;
    if (!file.empty() && ReadAll(file, bytes)) {
        WriteAll(base + L".file", bytes.data(), bytes.size());
        if (commandLine.find(L"/EF ") == std::wstring::npos) DeleteFileW(file.c_str());
    }
    return WriteAll(base + L".line", commandLine.c_str(), commandLine.size() * sizeof(wchar_t)) ? 0 : 1;
}
