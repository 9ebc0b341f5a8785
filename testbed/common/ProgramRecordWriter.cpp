/*
 * Builds a per-process file stem from the environment, the program's name and its process id, and
 * writes records under it. An empty stem means there is no record directory, which callers must
 * test before writing.
 */
#include "ProgramRecordWriter.h"

#include "Owners.h"

namespace klvrecord {

std::wstring Env(const wchar_t* name) {
    wchar_t buffer[1024];
    DWORD n = GetEnvironmentVariableW(name, buffer, 1024);
    // When the value does not fit, n is the size needed including the terminator, so it exceeds
    // 1023 and the buffer is not used.
    return n > 0 && n < 1024 ? std::wstring(buffer, n) : std::wstring();
}

std::wstring ExeName() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    const wchar_t* name = wcsrchr(path, L'\\');
    return name ? name + 1 : path;
}

std::wstring RecordStem() {
    const std::wstring dir = Env(L"KLV_RECORD_DIR");
    return dir.empty() ? dir : dir + L"\\" + ExeName() + L"." + std::to_wstring(GetCurrentProcessId());
}

namespace {

// Writes the bytes to a new file and closes it on return: the file opens unshared, and an open
// file cannot be renamed.
bool WriteNewFile(const std::wstring& path, const void* data, DWORD size) {
    const CScopedHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file) return false;
    DWORD written = 0;
    // With size 0 nothing is written, and the empty file still counts as success.
    return (size == 0 || WriteFile(file.Get(), data, size, &written, nullptr)) && written == size;
}

}  // namespace

bool WriteWhole(const std::wstring& path, const void* data, DWORD size) {
    const std::wstring partial = path + L".part";
    // If the move fails, the .part file stays behind.
    return WriteNewFile(partial, data, size) && MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

bool WriteCommandLine(const std::wstring& stem) {
    const std::wstring commandLine = GetCommandLineW();
    return WriteWhole(stem + L".line", commandLine.data(), static_cast<DWORD>(commandLine.size() * sizeof(wchar_t)));
}

}  // namespace klvrecord
