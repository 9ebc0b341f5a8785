// Fixtures of the status agent and the status service: printers whose drivers name a library
// generation, an agent-control library and a status service; the agent-control stand-in's
// state and call log (testbed/wardel); the status service in the service manager and the
// folder its program is copied to. Tests using them hold the ctest locks "spooler" (printers),
// "tqagent" (the agent's keys and state) and "statusservice" (the service and its folder).
#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "PrinterFixture.h"
#include "ProgramRecords.h"
#include "TestSupport.h"

namespace klvagent {

// The sample driver's status service (KLVSRV_INTERNALNAME) and program (KLVSRV_NAME).
inline constexpr wchar_t kServiceName[] = L"KLVSRV1";
inline constexpr wchar_t kServiceProgram[] = L"klvsrv1.EXE";

// The driver definitions of a test driver that shares the sample package.
struct AgentDriverSpec {
    int nGeneration = 4;                  // TQAPI_VERSION
    std::optional<int> wardelType = 1;    // WardelType; none when empty
    bool bControlDll = true;              // WardelControlDll names the stand-in (else none)
    std::string controlDll = "";          // ... or this text instead, when not empty
    std::string serviceProgram = "";      // KLVSRV_NAME when not empty (default klvsrv1.EXE)
    std::string serviceName = "KLVSRV1";  // KLVSRV_INTERNALNAME; none when empty
};

// The install data of such a driver: model KSI-100 with the sample's install folder and profile.
std::string AgentInstallDataText(const std::wstring& driver, const AgentDriverSpec& spec);

// A driver with the given agent definitions and a printer using it, for one scope.
class ScopedAgentPrinter {
public:
    ScopedAgentPrinter(const std::wstring& printer, const AgentDriverSpec& spec);
    bool Ok() const { return m_bInstalled && m_variant.Ok() && m_printer.Ok(); }
    const std::wstring& Printer() const { return m_printer.Name(); }
    const std::wstring& Driver() const { return m_variant.Name(); }

private:
    bool m_bInstalled;
    klvprinters::ScopedDriverVariant m_variant;
    klvprinters::ScopedTestPrinter m_printer;
};

// One call of the agent-control stand-in, from its log.
struct AgentCall {
    std::wstring entry;
    std::wstring printer;
    DWORD dwThreadId = 0;
    int nResult = 0;
    std::optional<int> state;  // CheckWardel's state, StartWardel's mode
};

// The agent-control stand-in's state (empty at start, removed at the end) and its log.
class ScopedAgentStore {
public:
    ScopedAgentStore();
    // The agent's state for a printer: absent not installed, 0 installed, 1 running.
    void SetState(const std::wstring& printer, DWORD dwState) const;
    std::optional<DWORD> State(const std::wstring& printer) const;
    // An entry point's answer: "InstallResult", "StartResult", "CheckResult", "UninstallResult".
    void SetResult(const wchar_t* name, DWORD dwResult) const;
    std::vector<AgentCall> Calls() const;
    // "InstallWardel CheckWardel ..." : the entry points called, in order.
    std::wstring Entries() const;

private:
    klvtest::ScopedTestKey m_key;
    klvtest::ScopedTempDir m_dir;
    klvtest::ScopedEnv m_log;
};

// The status service is absent (stopped and deleted) and its program's folder gone, at the
// start and at the end of the scope. The common application-data folder exists.
class ScopedStatusService {
public:
    explicit ScopedStatusService(std::wstring serviceName = kServiceName);
    ~ScopedStatusService();
    ScopedStatusService(const ScopedStatusService&) = delete;
    ScopedStatusService& operator=(const ScopedStatusService&) = delete;

    // -1 not installed, 1 installed and not running, 2 running (0 the state is unreadable).
    int State() const;
    // The service's binary path in the service manager; empty when it is not installed.
    std::wstring BinaryPath() const;
    // Stops the running service (TRUE when it is stopped then).
    bool Stop() const;
    // "<common application data>\Zorva\NBX!3 SSRP".
    static std::wstring DestinationFolder();

private:
    void Remove() const;
    std::wstring m_name;
};

}  // namespace klvagent
