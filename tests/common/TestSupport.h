// Helpers many test suites share: throw-away registry keys and folders, file bytes,
// and the folders where the build put the stand-ins and test programs.
#pragma once
#include <windows.h>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace klvtest {

// Folder of the running test program (build/bin).
std::wstring ExeDir();
// Folder of the stand-ins of outside components (build/testbed).
std::wstring TestbedDir();

// A registry key under HKEY_CURRENT_USER (or another root) that exists for the test's
// lifetime; the whole tree is deleted at the end. Without a path, a unique key
// under Software\KLVTest is used.
class ScopedTestKey {
public:
    explicit ScopedTestKey(std::wstring path = L"", HKEY root = HKEY_CURRENT_USER);
    ~ScopedTestKey();
    ScopedTestKey(const ScopedTestKey&) = delete;
    ScopedTestKey& operator=(const ScopedTestKey&) = delete;

    HKEY Get() const { return m_key; }
    const std::wstring& Path() const { return m_path; }
    void SetDword(const wchar_t* name, DWORD value) const;
    void SetString(const wchar_t* name, const std::wstring& value) const;
    void SetBinary(const wchar_t* name, const void* data, DWORD size, DWORD type = REG_BINARY) const;

private:
    HKEY m_root;
    std::wstring m_path;
    HKEY m_key = nullptr;
};

// Saves a registry value on construction and puts it back (or deletes it) at the end.
class ScopedRegValue {
public:
    ScopedRegValue(HKEY root, std::wstring path, std::wstring name);
    ~ScopedRegValue();
    ScopedRegValue(const ScopedRegValue&) = delete;
    ScopedRegValue& operator=(const ScopedRegValue&) = delete;
    void SetDword(DWORD value) const;
    void SetString(const std::wstring& value) const;
    void Delete() const;

private:
    HKEY m_root;
    std::wstring m_path, m_name;
    bool m_existed = false;
    DWORD m_type = 0;
    std::vector<BYTE> m_data;
};

// A fresh folder in the Windows temporary folder, removed with its contents at the end.
class ScopedTempDir {
public:
    ScopedTempDir();
    ~ScopedTempDir();
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;
    const std::wstring& Path() const { return m_path; }
    std::wstring File(const std::wstring& name) const { return m_path + L"\\" + name; }

private:
    std::wstring m_path;
};

std::vector<uint8_t> ReadFileBytes(const std::wstring& path);
// The file's bytes read as UTF-16 text (an odd last byte left out).
std::wstring ReadFileUtf16(const std::wstring& path);
bool WriteFileBytes(const std::wstring& path, const void* data, size_t size);
bool WriteFileText(const std::wstring& path, const std::string& text);
bool FileExists(const std::wstring& path);
void DeleteTree(const std::wstring& path);
std::wstring TempFolder();
// The names of the command files ("Z_K*.tmp") in a folder, sorted.
std::vector<std::wstring> CommandFilesIn(const std::wstring& folder);

// A program started from a command line as CreateProcessW takes it; its handles are owned and
// a program still running when the object goes is ended.
class StartedProgram {
public:
    explicit StartedProgram(std::wstring commandLine);
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;
    bool Started() const { return m_pi.hProcess != nullptr; }
    DWORD Id() const { return m_pi.dwProcessId; }
    // Waits for the end of a program that marks its end, judged by CleanExitCode (ProgramEnd.h):
    // its exit code, or nullopt when it never started, did not end within the time (it is ended
    // with the object) or ended without running to its end.
    std::optional<DWORD> WaitForCleanEnd(DWORD dwTimeoutMs);

private:
    PROCESS_INFORMATION m_pi{};
};

// Runs a test program that marks its end and waits for it (see StartedProgram::WaitForCleanEnd).
std::optional<DWORD> RunProgram(std::wstring commandLine, DWORD dwTimeoutMs);

// This computer's name, as a print server's name in \\server\printer.
std::wstring ComputerName();

}  // namespace klvtest
