/*
 * Gives tests their folders, registry keys, files and child programs, and puts things back when
 * the scoped objects go. Names for temporary keys and folders come from UniqueName, so that runs
 * side by side do not meet. The registry and folder helpers mostly ignore errors, while the file
 * and program helpers report them by an empty result, false or nullopt. StartedProgram leaves the
 * judgement of an end to CleanExitCode.
 */
#include "TestSupport.h"

#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <memory>
#include <utility>

#include "ProgramEnd.h"

namespace klvtest {

std::wstring ExeDir() {
    wchar_t path[MAX_PATH * 4] = {};
    DWORD n = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    std::wstring s(path, n);
    return s.substr(0, s.find_last_of(L'\\'));
}

std::wstring TestbedDir() {
    std::wstring bin = ExeDir();
    // Goes to the sibling of the program's folder: C:\build\bin gives C:\build\testbed.
    return bin.substr(0, bin.find_last_of(L'\\')) + L"\\testbed";
}

std::wstring TempFolder() {
    wchar_t buf[MAX_PATH + 1] = {};
    DWORD n = GetTempPathW(MAX_PATH + 1, buf);
    std::wstring s(buf, n);
    // GetTempPathW ends the path with a backslash; callers add their own.
    if (!s.empty() && s.back() == L'\\') s.pop_back();
    return s;
}

static std::wstring UniqueName(const wchar_t* prefix) {
    static std::atomic<unsigned> counter{0};
    wchar_t buf[64];
    // Process id and tick count separate processes, and the counter separates names made within
    // the same tick. Atomic, so threads may call this at once.
    _snwprintf(buf, 64, L"%ls%lx_%lx_%u", prefix, GetCurrentProcessId(), GetTickCount(), counter++);
    return buf;
}

ScopedTestKey::ScopedTestKey(std::wstring path, HKEY root) : m_root(root), m_path(std::move(path)) {
    if (m_path.empty()) m_path = L"Software\\KLVTest\\" + UniqueName(L"k");
    // Clears what an earlier run may have left, so the key starts empty. A path given by the
    // caller is wiped here and again at the end, so it must name a key that the test owns.
    RegDeleteTreeW(m_root, m_path.c_str());
    RegCreateKeyExW(m_root, m_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key, nullptr);
}

ScopedTestKey::~ScopedTestKey() {
    if (m_key) RegCloseKey(m_key);
    RegDeleteTreeW(m_root, m_path.c_str());
}

void ScopedTestKey::SetDword(const wchar_t* name, DWORD value) const {
    RegSetValueExW(m_key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

void ScopedTestKey::SetString(const wchar_t* name, const std::wstring& value) const {
    // The size is in bytes and includes the NUL: "ab" is stored as 6 bytes.
    RegSetValueExW(m_key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void ScopedTestKey::SetBinary(const wchar_t* name, const void* data, DWORD size, DWORD type) const {
    RegSetValueExW(m_key, name, 0, type, static_cast<const BYTE*>(data), size);
}

ScopedRegValue::ScopedRegValue(HKEY root, std::wstring path, std::wstring name)
    : m_root(root), m_path(std::move(path)), m_name(std::move(name)) {
    DWORD size = 0;
    // The first call asks only for type and size, the second fetches the data. RRF_NOEXPAND keeps
    // the variables in a REG_EXPAND_SZ value as written, so the destructor can put back the same
    // text under the same type.
    if (RegGetValueW(m_root, m_path.c_str(), m_name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &m_type, nullptr, &size) ==
        ERROR_SUCCESS) {
        m_data.resize(size);
        m_existed = RegGetValueW(m_root, m_path.c_str(), m_name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &m_type,
                                 m_data.data(), &size) == ERROR_SUCCESS;
        // The size asked for beforehand may be larger than what was read, so the data is cut to
        // the bytes really returned.
        m_data.resize(size);
    }
}

ScopedRegValue::~ScopedRegValue() {
    if (m_existed) {
        RegSetKeyValueW(m_root, m_path.c_str(), m_name.c_str(), m_type, m_data.data(),
                        static_cast<DWORD>(m_data.size()));
    } else {
        // Takes away a value the test added where none was. Only the value goes: a key that
        // RegSetKeyValueW created on the way stays.
        Delete();
    }
}

void ScopedRegValue::SetDword(DWORD value) const {
    RegSetKeyValueW(m_root, m_path.c_str(), m_name.c_str(), REG_DWORD, &value, sizeof value);
}

void ScopedRegValue::SetString(const std::wstring& value) const {
    RegSetKeyValueW(m_root, m_path.c_str(), m_name.c_str(), REG_SZ, value.c_str(),
                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void ScopedRegValue::Delete() const {
    HKEY key;
    if (RegOpenKeyExW(m_root, m_path.c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, m_name.c_str());
        RegCloseKey(key);
    }
}

ScopedTempDir::ScopedTempDir() : m_path(TempFolder() + L"\\" + UniqueName(L"klvt")) {
    CreateDirectoryW(m_path.c_str(), nullptr);
}

ScopedTempDir::~ScopedTempDir() { DeleteTree(m_path); }

// Works depth first, since RemoveDirectoryW takes only empty folders. A file that cannot be
// deleted therefore leaves its parent folders behind, without a report.
void DeleteTree(const std::wstring& path) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((path + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = fd.cFileName;
            // Following these two entries would recurse into the same folder or climb out of it.
            if (name == L"." || name == L"..") continue;
            std::wstring full = path + L"\\" + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                DeleteTree(full);
            } else {
                // DeleteFileW refuses read-only files, so the attribute is cleared first.
                SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(full.c_str());
            }
        } while (FindNextFileW(h, &fd));
        // The search must be closed before the folder is removed, as its open handle would hold
        // the folder.
        FindClose(h);
    }
    RemoveDirectoryW(path.c_str());
}

std::vector<uint8_t> ReadFileBytes(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    // Shares reading, writing and deletion, so a file that another program still has open for
    // writing can be read.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return bytes;
    LARGE_INTEGER size{};
    // A missing, empty or unreadable file gives the same empty result; callers that must tell a
    // missing one ask FileExists.
    if (GetFileSizeEx(h, &size) && size.QuadPart > 0) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        if (!ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) read = 0;
        bytes.resize(read);
    }
    CloseHandle(h);
    return bytes;
}

std::wstring ReadFileUtf16(const std::wstring& path) {
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    // An odd last byte is dropped: 7 bytes give 3 characters. A byte order mark, if there is one,
    // stays in the text.
    std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
    memcpy(text.data(), bytes.data(), text.size() * sizeof(wchar_t));
    return text;
}

bool WriteFileBytes(const std::wstring& path, const void* data, size_t size) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // An empty file needs no write: written stays 0 and equals size, so the result is still true.
    BOOL ok = size == 0 || WriteFile(h, data, static_cast<DWORD>(size), &written, nullptr);
    CloseHandle(h);
    return ok && written == size;
}

bool WriteFileText(const std::wstring& path, const std::string& text) {
    return WriteFileBytes(path, text.data(), text.size());
}

// True for folders as well, since they have attributes too.
bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::vector<std::wstring> CommandFilesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    HANDLE hFind = FindFirstFileW((folder + L"\\Z_K*.tmp").c_str(), &fd);
    if (hFind == INVALID_HANDLE_VALUE) return names;
    do {
        names.push_back(fd.cFileName);
    } while (FindNextFileW(hFind, &fd));
    FindClose(hFind);
    // The order of a folder listing depends on the file system; sorting makes results comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// Takes the command line by value because CreateProcessW may write into the buffer it is given.
StartedProgram::StartedProgram(std::wstring commandLine) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &m_pi))
        m_pi = {};
}

StartedProgram::~StartedProgram() {
    if (!Started()) return;
    // A wait of no time only asks whether the program has ended. One that still runs is
    // terminated, so that it does not outlive the test.
    if (WaitForSingleObject(m_pi.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(m_pi.hProcess, 1);
    CloseHandle(m_pi.hThread);
    CloseHandle(m_pi.hProcess);
}

std::optional<DWORD> StartedProgram::WaitForCleanEnd(DWORD dwTimeoutMs) {
    if (!Started()) return std::nullopt;
    return CleanExitCode(m_pi.hProcess, dwTimeoutMs);
}

std::optional<DWORD> RunProgram(std::wstring commandLine, DWORD dwTimeoutMs) {
    // The temporary lives until the end of this statement, so its destructor terminates a program
    // that overran the timeout after the nullopt is made.
    return StartedProgram(std::move(commandLine)).WaitForCleanEnd(dwTimeoutMs);
}

std::wstring ComputerName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    // Counts the NUL on the way in, so the longest name allowed still fits.
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    GetComputerNameW(name, &size);
    return name;
}

}  // namespace klvtest
