/*
 * Collects what recorder programs wrote about their own start and sets up the environment and
 * registry that lead to such records. ProgramRecords points child processes at a temporary folder,
 * and Read turns the files there into records sorted by write time. WaitFor and WaitForStartsToEnd
 * poll through PumpUntil until enough records exist or the children are gone. The settings live in
 * scoped members, so the objects must outlive the starts they are meant to affect.
 */
#include "ProgramRecords.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <algorithm>
#include <memory>

#include "MessagePump.h"

namespace klvtest {

namespace {

std::wstring GetEnv(const std::wstring& name, bool* had) {
    wchar_t buffer[2048];
    // The call gives 0 for an unset or empty variable and the size needed when the buffer is too
    // small, so only values of 1 to 2047 characters count as had.
    DWORD n = GetEnvironmentVariableW(name.c_str(), buffer, 2048);
    *had = n > 0 && n < 2048;
    return *had ? std::wstring(buffer, n) : std::wstring();
}

// Whether a program of the file name (letter case ignored) that the process started runs;
// true also when the process list cannot be read.
bool ChildRuns(const std::wstring& exeName, DWORD dwParentId) {
    const HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    // Counting an unreadable list as running keeps WaitForStartsToEnd from reporting an end that
    // nobody saw.
    if (hSnapshot == INVALID_HANDLE_VALUE) return true;
    const std::unique_ptr<void, decltype(&CloseHandle)> snapshot(hSnapshot, &CloseHandle);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(hSnapshot, &entry); more; more = Process32NextW(hSnapshot, &entry)) {
        if (entry.th32ParentProcessID == dwParentId &&
            CompareStringOrdinal(entry.szExeFile, -1, exeName.c_str(), -1, TRUE) == CSTR_EQUAL)
            return true;
    }
    return false;
}

}  // namespace

ScopedEnv::ScopedEnv(std::wstring name, const std::wstring& value) : m_name(std::move(name)) {
    // The old value must be read before the next line overwrites it.
    m_old = GetEnv(m_name, &m_had);
    SetEnvironmentVariableW(m_name.c_str(), value.c_str());
}

// A null value removes the variable, which restores the state of one that was not had.
ScopedEnv::~ScopedEnv() { SetEnvironmentVariableW(m_name.c_str(), m_had ? m_old.c_str() : nullptr); }

// m_dir is declared before m_env, so the folder exists before the variable names it, and the
// variable is restored before the folder is deleted.
ProgramRecords::ProgramRecords() : m_env(L"KLV_RECORD_DIR", m_dir.Path()) {}

std::vector<ProgramRecord> ProgramRecords::Read(const std::wstring& exeName) const {
    std::vector<std::pair<ULONGLONG, ProgramRecord>> written;
    WIN32_FIND_DATAW fd;
    HANDLE hFind = FindFirstFileW((Folder() + L"\\*.line").c_str(), &fd);
    if (hFind == INVALID_HANDLE_VALUE) return {};
    do {
        std::wstring name = fd.cFileName;
        std::wstring stem = name.substr(0, name.size() - 5);  // without ".line"
        // The last dot splits the program name from the part that tells its records apart:
        // "klvorder.EXE.12.line" has the stem "klvorder.EXE.12" and is compared as "klvorder.EXE".
        size_t dot = stem.find_last_of(L'.');
        if (dot == std::wstring::npos || CompareStringOrdinal(stem.c_str(), static_cast<int>(dot), exeName.c_str(),
                                                              static_cast<int>(exeName.size()), TRUE) != CSTR_EQUAL)
            continue;
        ProgramRecord record;
        std::vector<uint8_t> line = ReadFileBytes(Folder() + L"\\" + name);
        record.commandLine.assign(reinterpret_cast<const wchar_t*>(line.data()), line.size() / sizeof(wchar_t));
        std::wstring file = Folder() + L"\\" + stem + L".file";
        record.hadCommandFile = FileExists(file);
        if (record.hadCommandFile) record.commandFile = ReadFileBytes(file);
        const ULONGLONG time =
            (static_cast<ULONGLONG>(fd.ftLastWriteTime.dwHighDateTime) << 32) | fd.ftLastWriteTime.dwLowDateTime;
        written.emplace_back(time, std::move(record));
    } while (FindNextFileW(hFind, &fd));
    FindClose(hFind);
    // Records with the same write time keep the order in which the folder listed them.
    std::stable_sort(written.begin(), written.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ProgramRecord> records;
    for (auto& entry : written) records.push_back(std::move(entry.second));
    return records;
}

// Returns the last read even when the time runs out, so the result can hold fewer than count
// records and callers must check its size.
std::vector<ProgramRecord> ProgramRecords::WaitFor(const std::wstring& exeName, size_t count, DWORD timeoutMs) const {
    std::vector<ProgramRecord> records;
    PumpUntil(
        [&] {
            records = Read(exeName);
            return records.size() >= count;
        },
        timeoutMs);
    return records;
}

bool ProgramRecords::WaitForStartsToEnd(const std::wstring& exeName, DWORD timeoutMs, DWORD dwParentId) {
    return PumpUntil([&] { return !ChildRuns(exeName, dwParentId); }, timeoutMs);
}

// The event is manual-reset and starts unset, so one Release stays in effect for later waits too.
// Its name joins process id and tick count to keep test processes apart, and must be built first
// because the event and m_release use it.
RecorderMutexHold::RecorderMutexHold(const std::wstring& mutexName)
    : m_eventName(L"KLVRecorderRelease" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                  std::to_wstring(GetTickCount64())),
      m_hEvent(CreateEventW(nullptr, TRUE, FALSE, m_eventName.c_str())),
      m_mutex(L"KLV_RECORD_MUTEX", mutexName),
      m_release(L"KLV_RECORD_RELEASE", m_eventName) {}

RecorderMutexHold::~RecorderMutexHold() {
    Release();
    if (m_hEvent) CloseHandle(m_hEvent);
}

void RecorderMutexHold::Release() {
    if (m_hEvent) SetEvent(m_hEvent);
}

std::wstring CommandFileText(const std::vector<uint8_t>& bytes) {
    EXPECT_EQ(bytes.size() % 2, 0u);
    EXPECT_GE(bytes.size(), 2u);
    // The EXPECT checks above do not stop the function, so this keeps the indexing and the size -
    // 1 below from running on too few bytes.
    if (bytes.size() < 2) return {};
    EXPECT_EQ(bytes[bytes.size() - 1], 0);
    EXPECT_EQ(bytes[bytes.size() - 2], 0);
    // "ab" with its NUL is 6 bytes: 6 / 2 - 1 gives 2 characters.
    std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2 - 1);
    EXPECT_EQ(text.find(L'\0'), std::wstring::npos) << "only one NUL, at the end";
    return text;
}

UrlRecorder::UrlRecorder() {
    // The shell puts the address in place of %1. The quotes round both parts are what Opened looks
    // for.
    const std::wstring command = L"\"" + Recorder() + L"\" \"%1\"";
    m_https.SetString(command);
    m_http.SetString(command);
}

std::vector<std::wstring> UrlRecorder::Opened(const klvtest::ProgramRecords& records, size_t count) {
    std::vector<std::wstring> urls;
    for (const auto& record : records.WaitFor(L"klvrecord.exe", count)) {
        const std::wstring& line = record.commandLine;
        size_t open = line.find(L"\" \"");
        urls.push_back(open == std::wstring::npos ? line : line.substr(open + 3, line.size() - open - 4));
    }
    // Sorted so that a test need not depend on which start was recorded first; duplicates stay.
    std::sort(urls.begin(), urls.end());
    return urls;
}

}  // namespace klvtest
