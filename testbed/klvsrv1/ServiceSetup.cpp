/*
 * Installs, removes and runs this program as a Windows service, chosen by a single command-line
 * switch. Installing registers the program's own path with /SVC, so the service manager later
 * starts a second process that comes back through RunServiceSwitch into RunAsService. The
 * installer then waits until that process reports that it is running. Inside the service, the
 * control handler and ServiceMain share the status handle and the stop event: the handler sets the
 * event and ServiceMain wakes to report the end.
 */
#include "ServiceSetup.h"

#include <windows.h>

#include <memory>
#include <string>

#include "Owners.h"
#include "ProgramRecordWriter.h"

namespace {

std::wstring ServiceName() {
    std::wstring name = klvrecord::Env(L"KLVSRV1_SERVICE_NAME");
    if (!name.empty()) return name;
    name = klvrecord::ExeName();
    // "klvsrv1.exe" becomes "klvsrv1"; a name without a dot is kept whole, because substr then
    // gets npos.
    return name.substr(0, name.find_last_of(L'.'));
}

std::wstring SelfPath() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

// False means either that the time ran out or that the state could not be queried.
bool WaitForState(SC_HANDLE hService, DWORD dwState) {
    for (int i = 0; i < 400; ++i) {  // at most 20 s
        SERVICE_STATUS status{};
        if (!QueryServiceStatus(hService, &status)) return false;
        if (status.dwCurrentState == dwState) return true;
        Sleep(50);
    }
    return false;
}

// Returns 0 once the service runs, 2 without the service manager, 3 when the service cannot be
// created, opened or changed, 4 when it does not start and 5 when it does not reach the running
// state.
int Install() {
    CServiceHandle scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    if (!scm) return 2;
    const std::wstring name = ServiceName();
    // The quotes keep a path with spaces in one piece, so /SVC arrives as the only argument.
    const std::wstring binary = L"\"" + SelfPath() + L"\" /SVC";
    CServiceHandle service(CreateServiceW(scm.Get(), name.c_str(), L"KLV status service (stand-in)", SERVICE_ALL_ACCESS,
                                          SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE,
                                          binary.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
    if (!service && GetLastError() == ERROR_SERVICE_EXISTS) {
        service.Reset(OpenServiceW(scm.Get(), name.c_str(), SERVICE_ALL_ACCESS));
        // SERVICE_NO_CHANGE keeps the type, start mode and error control; only the binary is
        // replaced.
        if (service && !ChangeServiceConfigW(service.Get(), SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE,
                                             binary.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr))
            return 3;
    }
    if (!service) return 3;
    if (!StartServiceW(service.Get(), 0, nullptr) && GetLastError() != ERROR_SERVICE_ALREADY_RUNNING) return 4;
    return WaitForState(service.Get(), SERVICE_RUNNING) ? 0 : 5;
}

int Remove() {
    CServiceHandle scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    if (!scm) return 2;
    CServiceHandle service(OpenServiceW(scm.Get(), ServiceName().c_str(), SERVICE_ALL_ACCESS));
    if (!service) return 3;
    SERVICE_STATUS status{};
    // A stop that fails, as for a service that is not running, does not prevent the deletion.
    if (ControlService(service.Get(), SERVICE_CONTROL_STOP, &status)) WaitForState(service.Get(), SERVICE_STOPPED);
    return DeleteService(service.Get()) ? 0 : 4;
}

// A test keeps the removal program running after the removal until it sets the event that
// KLVSRV1_REMOVE_HOLD names (at most a minute), as a slow removal program would.
void HoldAfterRemoval() {
    const std::wstring name = klvrecord::Env(L"KLVSRV1_REMOVE_HOLD");
    if (name.empty()) return;
    const CScopedHandle hold(OpenEventW(SYNCHRONIZE, FALSE, name.c_str()));
    if (hold) WaitForSingleObject(hold.Get(), 60000);
}

// The running service: reports running until the service manager asks it to stop.
SERVICE_STATUS_HANDLE g_hStatus = nullptr;
HANDLE g_hStop = nullptr;

void Report(DWORD dwState) {
    SERVICE_STATUS status{};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = dwState;
    // Stop is accepted only while running, so no further stop request arrives once the stop is
    // pending.
    status.dwControlsAccepted = dwState == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
    SetServiceStatus(g_hStatus, &status);
}

DWORD WINAPI ControlHandler(DWORD dwControl, DWORD, LPVOID, LPVOID) {
    if (dwControl == SERVICE_CONTROL_STOP) {
        // Reported before the event is set; the other way round, ServiceMain could report stopped
        // first and this would overwrite it.
        Report(SERVICE_STOP_PENDING);
        SetEvent(g_hStop);
    }
    return NO_ERROR;
}

void WINAPI ServiceMain(DWORD, LPWSTR*) {
    g_hStatus = RegisterServiceCtrlHandlerExW(L"", ControlHandler, nullptr);
    if (!g_hStatus) return;
    Report(SERVICE_RUNNING);
    WaitForSingleObject(g_hStop, INFINITE);
    Report(SERVICE_STOPPED);
}

int RunAsService() {
    // The event has to exist before the dispatcher starts ServiceMain, which waits on it.
    g_hStop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    wchar_t name[] = L"";
    SERVICE_TABLE_ENTRYW table[] = {{name, ServiceMain}, {nullptr, nullptr}};
    // Blocks until the service has stopped. It fails, giving 6, when the service manager did not
    // start this process.
    return StartServiceCtrlDispatcherW(table) ? 0 : 6;
}

}  // namespace

bool RunServiceSwitch(int argc, wchar_t** argv, int& nExitCode) {
    // Just one argument counts as a switch; the endpoint's options come as name and value pairs
    // and go on to wmain's parser.
    if (argc != 2) return false;
    const std::wstring sw = argv[1];
    if (sw == L"/SVC") {
        nExitCode = RunAsService();
        return true;
    }
    if (sw != L"/IS" && sw != L"/R") return false;
    if (sw == L"/IS") {
        nExitCode = Install();
    } else {
        nExitCode = Remove();
        HoldAfterRemoval();
    }
    // Reached for /IS and /R whether they succeeded or not; /SVC has returned above and writes no
    // record.
    const std::wstring stem = klvrecord::RecordStem();
    if (!stem.empty()) klvrecord::WriteCommandLine(stem);
    return true;
}
