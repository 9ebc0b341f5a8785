// A scripted print-job simulation answering the job-progress interface's calls, with a call
// log. Script: a UTF-8 text file, one job per line, fields "name=value" separated by ';':
//   id=42;doc=Report;steps=2;pages=3;status=0;waits=1,4;waitstep=1;ink=3;fail=24,102;failfirst=23
// id      spooler job id (required)        doc    document name
// steps   progress steps (default 1)       pages  sheet count (default 1)
// status  job status bits                  waits  wait flags (hex), shown one entry at a time
// waitstep  the progress step from which the waits show (default 0: from the start)
// ink     ink-set count                    fail   job-information types whose get fails
// failfirst  job-information types whose first get fails
// Lines starting with '#' are comments. Every call appends one line to the log file; a job
// command adds a line "Command job=N pause|resume|cancel reason=0x... paused=0|1" with the
// cancel reason last set (type 202) and the pause state after it.
#pragma once
#include <windows.h>
#include <mutex>
#include <string>
#include <vector>

class JobSimulation {
public:
    // The process's simulation.
    static JobSimulation& Instance();

    // Loads the script and starts a new log (empty paths: no jobs, no log).
    bool Configure(const std::wstring& scriptPath, const std::wstring& logPath);

    void Log(const wchar_t* format, ...);

    INT_PTR Open(LPCWSTR printer, LPCWSTR port, LONG level, const BYTE* jobId, LONG size);
    LONG Close(INT_PTR handle);
    LONG Test(INT_PTR handle);
    LONG GetCurrentJob(INT_PTR handle);
    LONG TestJob(INT_PTR handle, LONG job);
    LONG SetJobInfo(INT_PTR handle, LONG job, LONG type, const BYTE* data, LONG size);
    LONG GetJobInfo(INT_PTR handle, LONG job, LONG type, BYTE* buffer, LONG size, LONG* returned);
    LONG StartProgress(INT_PTR handle, LONG job);
    LONG EndProgress(INT_PTR handle, LONG job);

    // Bytes that a set of the type carries (the library form knows the sizes itself).
    static LONG SetSize(LONG type);

private:
    struct Job {
        DWORD winJobId = 0;
        std::wstring document;
        DWORD steps = 1, step = 0, pages = 1, status = 0, waitStep = 0;
        std::vector<DWORD> waits;
        size_t waitIndex = 0;
        WORD inkCount = 0;
        std::vector<LONG> failTypes;
        std::vector<LONG> failFirstTypes;
        bool paused = false, finished = false;
        DWORD cancelReason = 0;  // the last reason set before a command
    };

    Job* FindJob(LONG job);
    DWORD CurrentWait(const Job& job) const;
    void ApplyCommand(Job& job, DWORD command);
    LONG FillJobInfo(Job& job, LONG type, BYTE* buffer, LONG size, LONG* returned);
    void WriteLine(const std::wstring& line);

    std::recursive_mutex m_lock;
    std::vector<Job> m_jobs;
    std::wstring m_logPath;
    INT_PTR m_nextHandle = 0x5A00;
};

// Job numbers of the interface: the job's position in the script plus this base.
constexpr LONG kFirstJobNumber = 100;
