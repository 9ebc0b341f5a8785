// The records of the program recorder (testbed/progrec, klvrecord.exe and its copies): for the
// life of the object, programs started by the test write what they were started with into a
// folder of their own (KLV_RECORD_DIR is set in this process's environment and inherited).
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace klvtest {

// An environment variable of this process set for one scope (and its children), then restored.
class ScopedEnv {
public:
    ScopedEnv(std::wstring name, const std::wstring& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::wstring m_name;
    bool m_had = false;
    std::wstring m_old;
};

struct ProgramRecord {
    std::wstring commandLine;
    std::vector<uint8_t> commandFile;  // raw bytes; empty when the start named none
    bool hadCommandFile = false;
};

class ProgramRecords {
public:
    ProgramRecords();
    ProgramRecords(const ProgramRecords&) = delete;
    ProgramRecords& operator=(const ProgramRecords&) = delete;

    // The complete records of the program file name (e.g. L"klvorder.EXE", letter case
    // ignored), in the order in which they were written.
    std::vector<ProgramRecord> Read(const std::wstring& exeName) const;
    // Waits (at most the time given) until at least count records of the program are complete.
    std::vector<ProgramRecord> WaitFor(const std::wstring& exeName, size_t count, DWORD timeoutMs = 15000) const;
    // Waits until no copy of the program that this process (or the process given) started still
    // runs, so that every start made so far has left its complete record; FALSE when one still
    // runs at the end.
    static bool WaitForStartsToEnd(const std::wstring& exeName, DWORD timeoutMs = 15000,
                                   DWORD dwParentId = GetCurrentProcessId());

    const std::wstring& Folder() const { return m_dir.Path(); }

private:
    ScopedTempDir m_dir;
    ScopedEnv m_env;
};

// A recorder started from now on creates the mutex and holds it until Release (or the end of
// the scope): as the driver's programs hold theirs while their window is open.
class RecorderMutexHold {
public:
    explicit RecorderMutexHold(const std::wstring& mutexName);
    ~RecorderMutexHold();
    RecorderMutexHold(const RecorderMutexHold&) = delete;
    RecorderMutexHold& operator=(const RecorderMutexHold&) = delete;
    void Release();

private:
    std::wstring m_eventName;
    HANDLE m_hEvent;
    ScopedEnv m_mutex, m_release;
};

// The browser for one test: the http and https open commands of the local machine's classes
// start the program recorder, so ShellExecuteW of a web address leaves a record (the suite
// holds the ctest lock urlhandler).
class UrlRecorder {
public:
    UrlRecorder();
    static std::wstring Recorder() { return TestbedDir() + L"\\klvrecord.exe"; }
    // The addresses the browser was started with (the last argument, without its quotes), sorted.
    static std::vector<std::wstring> Opened(const ProgramRecords& records, size_t count);

private:
    ScopedRegValue m_https{HKEY_LOCAL_MACHINE, L"Software\\Classes\\https\\shell\\open\\command", L""};
    ScopedRegValue m_http{HKEY_LOCAL_MACHINE, L"Software\\Classes\\http\\shell\\open\\command", L""};
};

// The UTF-16 text of command file bytes up to (not including) the final NUL character;
// the bytes must be exactly the text and one NUL.
std::wstring CommandFileText(const std::vector<uint8_t>& bytes);

}  // namespace klvtest
