/*
 * Plays a print queue from a text script, so that job progress can be tested without a printer.
 * Configure turns each script line into a job; TestJob then moves a job forward, while SetJobInfo
 * and GetJobInfo change and report its state. A job's number is its place in the list plus
 * kFirstJobNumber, whereas handles are handed out and logged but never looked up. One lock guards
 * jobs and log path, and it must be recursive because most calls write their log line while
 * holding it.
 */
#include "JobSimulation.h"
#include <cstdarg>
#include <cwchar>

namespace {

// A file that cannot be opened gives the same empty text as an empty file, so Configure then
// succeeds with no jobs.
std::wstring ReadUtf8File(const std::wstring& path) {
    HANDLE hFile =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) return {};
    std::string bytes;
    char chunk[4096];
    DWORD cbRead = 0;
    while (ReadFile(hFile, chunk, sizeof(chunk), &cbRead, nullptr) && cbRead) bytes.append(chunk, cbRead);
    CloseHandle(hFile);
    // The byte count is passed explicitly, so the result counts no terminator and the string gets
    // exactly its text.
    const int cch = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(cch), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), cch);
    return text;
}

// Empty parts are kept: "a;;b" gives "a", "" and "b", and an empty text gives one empty part. The
// result therefore has at least one entry.
std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator) {
    std::vector<std::wstring> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos) return parts;
        start = end + 1;
    }
}

// Parsing stops at the first character that is no digit of the base, and text without digits gives
// 0. In base 16 both "10" and "0x10" give 16.
DWORD Number(const std::wstring& text, int base) { return static_cast<DWORD>(wcstoul(text.c_str(), nullptr, base)); }

std::wstring Hex(const BYTE* data, LONG size) {
    std::wstring text;
    wchar_t pair[3];
    for (LONG i = 0; data && i < size; ++i) {
        // Three characters hold two digits and the terminator; only the digits are appended, so
        // the bytes 1 and 171 become "01AB".
        _snwprintf(pair, 3, L"%02X", data[i]);
        text.append(pair, 2);
    }
    return text;
}

// Copies a value into the caller's buffer, cut to its size.
LONG Put(BYTE* buffer, LONG size, const void* value, size_t cb, LONG* returned) {
    // The size must not be negative, since the cast would make it huge; GetJobInfo lets only
    // positive sizes through. A cut value still counts as success: 8 bytes put into a 4-byte
    // buffer return 1 with a count of 4.
    const size_t cbCopy = cb < static_cast<size_t>(size) ? cb : static_cast<size_t>(size);
    memcpy(buffer, value, cbCopy);
    *returned = static_cast<LONG>(cbCopy);
    return 1;
}

// The byte count includes the terminator, so "A4" takes 6 bytes.
LONG PutText(BYTE* buffer, LONG size, const std::wstring& text, LONG* returned) {
    return Put(buffer, size, text.c_str(), (text.size() + 1) * sizeof(wchar_t), returned);
}

}  // namespace

namespace {

// Made when the module loads, not on first use: a guarded first use would start the thread
// runtime's record for the caller's thread, which outlives a freed library.
JobSimulation s_simulation;

}  // namespace

JobSimulation& JobSimulation::Instance() { return s_simulation; }

bool JobSimulation::Configure(const std::wstring& scriptPath, const std::wstring& logPath) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Only the jobs are dropped here. The handle counter runs on, so handles from an earlier
    // script are not issued again straight away.
    m_jobs.clear();
    m_logPath = logPath;
    // Each configuration starts a fresh log; WriteLine creates the file again with its first line.
    if (!logPath.empty()) DeleteFileW(logPath.c_str());
    if (scriptPath.empty()) return true;
    for (std::wstring line : Split(ReadUtf8File(scriptPath), L'\n')) {
        // Splitting at the line feed leaves the carriage return of a Windows line end, which would
        // otherwise become part of the last field's value.
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        if (line.empty() || line[0] == L'#') continue;
        Job job;
        for (const std::wstring& field : Split(line, L';')) {
            // The first equals sign ends the name, so a document name may contain further ones,
            // but no semicolon. Fields without an equals sign and unknown names are ignored.
            const size_t eq = field.find(L'=');
            if (eq == std::wstring::npos) continue;
            const std::wstring name = field.substr(0, eq), value = field.substr(eq + 1);
            if (name == L"id")
                job.winJobId = Number(value, 10);
            else if (name == L"doc")
                job.document = value;
            else if (name == L"steps")
                job.steps = Number(value, 10);
            else if (name == L"pages")
                job.pages = Number(value, 10);
            else if (name == L"status")
                job.status = Number(value, 16);
            else if (name == L"ink")
                job.inkCount = static_cast<WORD>(Number(value, 10));
            else if (name == L"waits")
                for (const std::wstring& flag : Split(value, L',')) job.waits.push_back(Number(flag, 16));
            else if (name == L"waitstep")
                job.waitStep = Number(value, 10);
            else if (name == L"fail")
                for (const std::wstring& type : Split(value, L','))
                    job.failTypes.push_back(static_cast<LONG>(Number(type, 10)));
            else if (name == L"failfirst")
                for (const std::wstring& type : Split(value, L','))
                    job.failFirstTypes.push_back(static_cast<LONG>(Number(type, 10)));
        }
        // An id of 0 is refused because Open uses 0 for a caller that gave no usable id. Jobs from
        // earlier lines stay in the list.
        if (!job.winJobId) return false;
        m_jobs.push_back(job);
    }
    return true;
}

void JobSimulation::Log(const wchar_t* format, ...) {
    wchar_t line[1024];
    va_list args;
    va_start(args, format);
    const int cch = _vsnwprintf(line, ARRAYSIZE(line) - 1, format, args);
    va_end(args);
    line[ARRAYSIZE(line) - 1] = L'\0';
    // A negative count means the text did not fit and may lack a terminator; the line is then cut
    // to 1022 characters.
    if (cch < 0) line[ARRAYSIZE(line) - 2] = L'\0';
    WriteLine(line);
}

void JobSimulation::WriteLine(const std::wstring& line) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_logPath.empty()) return;
    // The file is opened and closed for each line and shared for reading and writing, so a test
    // can read it while the simulation runs. If opening fails, the line is dropped silently.
    HANDLE hFile = CreateFileW(m_logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_ALWAYS, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) return;
    const std::wstring text = line + L"\n";
    const int cb =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(cb), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), cb, nullptr, nullptr);
    DWORD cbWritten = 0;
    WriteFile(hFile, bytes.data(), static_cast<DWORD>(bytes.size()), &cbWritten, nullptr);
    CloseHandle(hFile);
}

// Finished jobs are found too, so their data stays readable. The pointer refers into m_jobs: hold
// the lock while using it, as Configure empties the list.
JobSimulation::Job* JobSimulation::FindJob(LONG job) {
    const LONG index = job - kFirstJobNumber;
    if (index < 0 || static_cast<size_t>(index) >= m_jobs.size()) return nullptr;
    return &m_jobs[static_cast<size_t>(index)];
}

// With waits=4,8 and waitstep=2 a job at step 1 reports 0 and at step 2 reports 4; 8 follows once
// 4 has been cleared through SetJobInfo.
DWORD JobSimulation::CurrentWait(const Job& job) const {
    return job.step >= job.waitStep && job.waitIndex < job.waits.size() ? job.waits[job.waitIndex] : 0;
}

// The exported ZvmaSetJobInfo takes no size, so the type decides it here. A type answered with 0
// is refused by SetJobInfo as too short.
LONG JobSimulation::SetSize(LONG type) {
    switch (type) {
    case 103: return 8;
    case 104:
    case 200:
    case 201:
    case 202:
    case 203: return 4;
    default: return 0;
    }
}

INT_PTR JobSimulation::Open(LPCWSTR printer, LPCWSTR port, LONG level, const BYTE* jobId, LONG size) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    DWORD winJobId = 0;
    if (jobId && size == sizeof(DWORD)) memcpy(&winJobId, jobId, sizeof(winJobId));
    INT_PTR handle = 0;
    // The search does not stop at a match: with two unfinished jobs of the same id the counter
    // rises twice and the later handle is returned. Without a match the handle stays 0.
    for (const Job& job : m_jobs)
        if (!job.finished && job.winJobId == winJobId) handle = ++m_nextHandle;
    Log(L"Open printer=%s port=%s level=%ld job=%lu size=%ld -> %Id", printer ? printer : L"(null)",
        port ? port : L"(null)", level, winJobId, size, handle);
    return handle;
}

LONG JobSimulation::Close(INT_PTR handle) {
    Log(L"Close handle=%Id", handle);
    return 1;
}

LONG JobSimulation::Test(INT_PTR handle) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    LONG result = 0;
    for (const Job& job : m_jobs)
        if (!job.finished) result = 1;
    Log(L"Test handle=%Id -> %ld", handle, result);
    return result;
}

// Gives the first unfinished job in script order, or 0 when all are finished; FindJob turns the
// number back into the job.
LONG JobSimulation::GetCurrentJob(INT_PTR handle) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    LONG result = 0;
    for (size_t i = 0; i < m_jobs.size() && !result; ++i)
        if (!m_jobs[i].finished) result = kFirstJobNumber + static_cast<LONG>(i);
    Log(L"GetCurrentJob handle=%Id -> %ld", handle, result);
    return result;
}

LONG JobSimulation::TestJob(INT_PTR handle, LONG jobNumber) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    Job* job = FindJob(jobNumber);
    LONG result = 0;
    if (job && !job->finished) {
        // A job advances one step per test unless it waits or is paused.
        result = 1;
        // The step rises only if neither a wait nor a pause holds the job. With steps=2, a job at
        // step 0 passes two tests; the third raises it to 3, finishes it and returns 0. Setting
        // the step back to 2 keeps the remaining time, steps minus step, from wrapping below zero.
        if (!CurrentWait(*job) && !job->paused && ++job->step > job->steps) {
            job->step = job->steps;
            job->finished = true;
            result = 0;
        }
    }
    Log(L"TestJob handle=%Id job=%ld -> %ld", handle, jobNumber, result);
    return result;
}

// Finishing is final until the next Configure, as resuming clears only the pause. Other command
// values change nothing.
void JobSimulation::ApplyCommand(Job& job, DWORD command) {
    if (command == 1)
        job.paused = true;
    else if (command == 2)
        job.paused = false;
    else if (command == 3)
        job.finished = true;
}

LONG JobSimulation::SetJobInfo(INT_PTR handle, LONG jobNumber, LONG type, const BYTE* data, LONG size) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Logged before the checks, so refused calls show up as well.
    Log(L"SetJobInfo handle=%Id job=%ld type=%ld size=%ld data=%s", handle, jobNumber, type, size,
        Hex(data, size).c_str());
    Job* job = FindJob(jobNumber);
    if (!job || !data || size < static_cast<LONG>(sizeof(DWORD))) return 0;
    DWORD value = 0;
    memcpy(&value, data, sizeof(value));
    // The command's log line shows the reason stored so far, so a type 202 call must come before
    // the cancel for its reason to appear there. Types not handled below still return 1.
    if (type == 201) {
        ApplyCommand(*job, value);
        static const wchar_t* const names[] = {L"none", L"pause", L"resume", L"cancel"};
        Log(L"Command job=%ld %s reason=0x%08lX paused=%d", jobNumber, value < 4 ? names[value] : L"other",
            job->cancelReason, job->paused ? 1 : 0);
    } else if (type == 202) {
        job->cancelReason = value;
    } else if (type == 203 && job->waitIndex < job->waits.size()) {
        // The service clears the flags dealt with; an entry fully cleared gives way to the next.
        job->waits[job->waitIndex] &= ~value;
        // With waits=6,8, clearing 2 leaves 4; clearing 4 then empties the entry and 8 becomes
        // current. Past the last entry nothing holds the job any more.
        if (!job->waits[job->waitIndex]) ++job->waitIndex;
    }
    return 1;
}

LONG JobSimulation::FillJobInfo(Job& job, LONG type, BYTE* buffer, LONG size, LONG* returned) {
    switch (type) {
    case 3: return Put(buffer, size, &job.winJobId, sizeof(DWORD), returned);
    case 4: {
        const BYTE host[34] = {4, 1, 'H', 'O', 'S', 'T'};
        return Put(buffer, size, host, sizeof(host), returned);
    }
    case 21: {
        const WORD ids[3] = {1, 2, 3};
        return Put(buffer, size, ids, sizeof(ids), returned);
    }
    case 22: {
        WORD ink[32] = {job.inkCount};
        // Slot 0 holds the count and the numbers follow, so inkCount 3 gives 3, 1, 2, 3 and then
        // zeros. The bound of 32 keeps the loop inside the array.
        for (WORD i = 1; i <= job.inkCount && i < 32; ++i) ink[i] = i;
        return Put(buffer, size, ink, sizeof(ink), returned);
    }
    case 23: return PutText(buffer, size, job.document, returned);
    case 24: return PutText(buffer, size, L"Auto Sheet Feeder", returned);
    case 25: return PutText(buffer, size, L"Plain Paper", returned);
    case 26: return PutText(buffer, size, L"A4", returned);
    case 101: {
        // The pause bit is added to a copy, so resuming brings back exactly the script's status.
        const DWORD status = job.status | (job.paused ? 0x10u : 0u);
        return Put(buffer, size, &status, sizeof(status), returned);
    }
    case 102: {
        // One step counts as one sheet, capped at the page count: step 5 of a 3-page job reports 3
        // of 3.
        const DWORD sheets[2] = {job.step < job.pages ? job.step : job.pages, job.pages};
        return Put(buffer, size, sheets, sizeof(sheets), returned);
    }
    case 103: {
        const DWORD progress[2] = {job.step, job.steps};
        return Put(buffer, size, progress, sizeof(progress), returned);
    }
    case 104: {
        const DWORD seconds = job.steps - job.step;
        return Put(buffer, size, &seconds, sizeof(seconds), returned);
    }
    case 203: {
        const DWORD flags = CurrentWait(job);
        return Put(buffer, size, &flags, sizeof(flags), returned);
    }
    default: return 0;
    }
}

LONG JobSimulation::GetJobInfo(INT_PTR handle, LONG jobNumber, LONG type, BYTE* buffer, LONG size, LONG* returned) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    Job* job = FindJob(jobNumber);
    LONG result = 0;
    LONG cbReturned = 0;
    bool failing = false;
    if (job) {
        // Types under "fail" are refused on each read, those under "failfirst" once per job. An
        // entry is used up even if the buffer turns out to be null or the size 0.
        for (LONG failType : job->failTypes) failing = failing || failType == type;
        for (LONG& failType : job->failFirstTypes)
            if (failType == type) {
                failing = true;
                failType = 0;  // only the first read fails
            }
    }
    if (job && !failing && buffer && size > 0) {
        result = FillJobInfo(*job, type, buffer, size, &cbReturned);
    }
    // A refused read reports 0 bytes, whatever the caller had stored there.
    if (returned) *returned = cbReturned;
    Log(L"GetJobInfo handle=%Id job=%ld type=%ld size=%ld -> %ld", handle, jobNumber, type, size, result);
    return result;
}

// Progress calls are only logged; the job number is not checked and no state changes.
LONG JobSimulation::StartProgress(INT_PTR handle, LONG job) {
    Log(L"StartProgress handle=%Id job=%ld", handle, job);
    return 1;
}

LONG JobSimulation::EndProgress(INT_PTR handle, LONG job) {
    Log(L"EndProgress handle=%Id job=%ld", handle, job);
    return 1;
}
