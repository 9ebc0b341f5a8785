// The job-progress library's exports by ordinal, answered by the job simulation. The log
// names the module, so a test sees which copy was loaded.
#include "JobSimulation.h"

#include <atomic>

namespace {

HMODULE g_hModule = nullptr;
// While a test has set an event here, each ZvmaTestJob logs "Hold TestJob" and waits for it.
std::atomic<HANDLE> g_hHoldRelease{nullptr};

void LogModule() {
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameW(g_hModule, path, MAX_PATH);
    const wchar_t* name = wcsrchr(path, L'\\');
    JobSimulation::Instance().Log(L"Library %s", name ? name + 1 : path);
}

}  // namespace

extern "C" {

// A test makes a copy unloadable by its file name in HKCU "Software\KLV Test\Unloadable" (a
// value of 1): the switch lives in the test's own registry, so suites side by side keep their
// copies.
BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    g_hModule = hInstance;
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameW(hInstance, path, MAX_PATH);
    const wchar_t* name = wcsrchr(path, L'\\');
    DWORD dwRefuse = 0, cbRefuse = sizeof dwRefuse;
    RegGetValueW(HKEY_CURRENT_USER, L"Software\\KLV Test\\Unloadable", name ? name + 1 : path, RRF_RT_REG_DWORD,
                 nullptr, &dwRefuse, &cbRefuse);
    return dwRefuse != 1;
}

// Test control: loads the script and starts the log.
BOOL WINAPI ZvSimConfigure(LPCWSTR script, LPCWSTR log) {
    return JobSimulation::Instance().Configure(script ? script : L"", log ? log : L"") ? TRUE : FALSE;
}

INT_PTR WINAPI ZvmaOpen(LPCWSTR printer, LPCWSTR port, LONG level, const BYTE* jobId) {
    LogModule();
    return JobSimulation::Instance().Open(printer, port, level, jobId, sizeof(DWORD));
}

LONG WINAPI ZvmaClose(INT_PTR handle) { return JobSimulation::Instance().Close(handle); }

LONG WINAPI ZvmaTest(INT_PTR handle) { return JobSimulation::Instance().Test(handle); }

LONG WINAPI ZvmaGetCurrentJob(INT_PTR handle) { return JobSimulation::Instance().GetCurrentJob(handle); }

// Test control: holds every ZvmaTestJob until the event is set (the test keeps it open while
// set here); null ends the holding.
BOOL WINAPI ZvSimHoldTestJob(HANDLE hRelease) {
    g_hHoldRelease = hRelease;
    return TRUE;
}

LONG WINAPI ZvmaTestJob(INT_PTR handle, LONG job) {
    if (const HANDLE hRelease = g_hHoldRelease.load()) {
        JobSimulation::Instance().Log(L"Hold TestJob");
        WaitForSingleObject(hRelease, INFINITE);
    }
    return JobSimulation::Instance().TestJob(handle, job);
}

LONG WINAPI ZvmaSetJobInfo(INT_PTR handle, LONG job, LONG type, const BYTE* data) {
    return JobSimulation::Instance().SetJobInfo(handle, job, type, data, JobSimulation::SetSize(type));
}

LONG WINAPI ZvmaGetJobInfo(INT_PTR handle, LONG job, LONG type, BYTE* buffer, DWORD size, DWORD* returned) {
    LONG cbReturned = returned ? static_cast<LONG>(*returned) : 0;
    const LONG result =
        JobSimulation::Instance().GetJobInfo(handle, job, type, buffer, static_cast<LONG>(size), &cbReturned);
    if (returned) *returned = static_cast<DWORD>(cbReturned);
    return result;
}

LONG WINAPI ZvmaStartProgress(INT_PTR handle, LONG job) { return JobSimulation::Instance().StartProgress(handle, job); }

LONG WINAPI ZvmaEndProgress(INT_PTR handle, LONG job) { return JobSimulation::Instance().EndProgress(handle, job); }

}  // extern "C"
