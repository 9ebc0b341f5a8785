#include "AgentFixture.h"

#include <shlobj.h>

#include <memory>
#include <sstream>

#include "Owners.h"

namespace klvagent {
namespace {

constexpr wchar_t kStoreKey[] = L"Software\\KLVTestbed\\Wardel";

// Cuts each UTF-16 unit to one char, so only ASCII text comes through unchanged.
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// An empty handle means that the manager or the service could not be opened; callers do not learn
// which.
CServiceHandle OpenNamedService(const std::wstring& name, DWORD dwAccess) {
    CServiceHandle scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    return CServiceHandle(scm ? OpenServiceW(scm.Get(), name.c_str(), dwAccess) : nullptr);
}

// Asks up to 200 times, 50 ms apart, so it gives up after about ten seconds; a failed query ends
// the wait at once. The handle needs SERVICE_QUERY_STATUS.
bool WaitForState(SC_HANDLE hService, DWORD dwState) {
    for (int i = 0; i < 200; ++i) {
        SERVICE_STATUS status{};
        if (!QueryServiceStatus(hService, &status)) return false;
        if (status.dwCurrentState == dwState) return true;
        Sleep(50);
    }
    return false;
}

std::wstring CommonAppData() {
    wchar_t folder[MAX_PATH] = {};
    // CSIDL_FLAG_CREATE makes an absent folder; the ScopedStatusService constructor calls this for
    // that effect alone and drops the path.
    SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, folder);
    return folder;
}

}  // namespace

std::string AgentInstallDataText(const std::wstring& driver, const AgentDriverSpec& spec) {
    std::string text =
        "[Install]\r\nREGPATH=DRV,\"HKEY_LOCAL_MACHINE\\Software\\Zorva\\KLV3\\Driver\\" + Narrow(driver) + "\"\r\n";
    // The data goes in as it is, so callers quote texts and leave numbers and DRIVERDIR+ bare:
    // generation 4 gives REGENTER=DRV,"TQAPI_VERSION",4.
    auto line = [&](const std::string& name, const std::string& data) {
        text += "REGENTER=DRV,\"" + name + "\"," + data + "\r\n";
    };
    line("ModelID", "\"KSI-100\"");
    line("InstallPath", "DRIVERDIR+\"\\KLVSMPL\\\"");
    line("Profile", "DRIVERDIR+\"\\KLVSMPL\\KLVSMPL.PRF\"");
    line("TQAPI_VERSION", std::to_string(spec.nGeneration));
    if (spec.wardelType) line("WardelType", std::to_string(*spec.wardelType));
    // A text in controlDll wins even when bControlDll is false; with neither, the line is left
    // out.
    if (!spec.controlDll.empty())
        line("WardelControlDll", "\"" + spec.controlDll + "\"");
    else if (spec.bControlDll)
        line("WardelControlDll", "DRIVERDIR+\"\\KLVSMPL\\zvwdctl.dll\"");
    if (!spec.serviceProgram.empty()) line("KLVSRV_NAME", "\"" + spec.serviceProgram + "\"");
    if (!spec.serviceName.empty()) line("KLVSRV_INTERNALNAME", "\"" + spec.serviceName + "\"");
    return text;
}

ScopedAgentPrinter::ScopedAgentPrinter(const std::wstring& printer, const AgentDriverSpec& spec)
    : m_bInstalled(klvprinters::InstallSampleDriver()),
      m_variant(L"KLV Agent " + printer, klvprinters::SampleDataFileText(L"KLV Agent " + printer),
                AgentInstallDataText(L"KLV Agent " + printer, spec)),
      m_printer(printer, m_variant.Name()) {}

ScopedAgentStore::ScopedAgentStore() : m_key(kStoreKey), m_log(L"KLV_WARDEL_LOG", m_dir.File(L"wardel.log")) {}

void ScopedAgentStore::SetState(const std::wstring& printer, DWORD dwState) const {
    m_key.SetDword(printer.c_str(), dwState);
}

// RRF_RT_REG_DWORD refuses other types, so a value that is no DWORD reads as absent too.
std::optional<DWORD> ScopedAgentStore::State(const std::wstring& printer) const {
    DWORD value = 0, size = sizeof(value);
    if (RegGetValueW(m_key.Get(), nullptr, printer.c_str(), RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

void ScopedAgentStore::SetResult(const wchar_t* name, DWORD dwResult) const { m_key.SetDword(name, dwResult); }

// A line is entry|printer|thread|result with an optional fifth field: CheckWardel|P|120|1|2 gives
// thread 120, result 1 and state 2. Shorter lines are skipped.
std::vector<AgentCall> ScopedAgentStore::Calls() const {
    std::vector<uint8_t> bytes = klvtest::ReadFileBytes(m_dir.File(L"wardel.log"));
    std::string text(bytes.begin(), bytes.end());
    std::vector<AgentCall> calls;
    std::istringstream lines(text);
    for (std::string lineText; std::getline(lines, lineText);) {
        std::vector<std::string> fields;
        std::istringstream parts(lineText);
        for (std::string field; std::getline(parts, field, '|');) fields.push_back(field);
        if (fields.size() < 4) continue;
        AgentCall call;
        call.entry = std::wstring(fields[0].begin(), fields[0].end());
        call.printer = std::wstring(fields[1].begin(), fields[1].end());
        call.dwThreadId = std::stoul(fields[2]);
        call.nResult = std::stoi(fields[3]);
        if (fields.size() > 4) call.state = std::stoi(fields[4]);
        calls.push_back(call);
    }
    return calls;
}

std::wstring ScopedAgentStore::Entries() const {
    std::wstring entries;
    for (const AgentCall& call : Calls()) entries += (entries.empty() ? L"" : L" ") + call.entry;
    return entries;
}

ScopedStatusService::ScopedStatusService(std::wstring serviceName) : m_name(std::move(serviceName)) {
    CommonAppData();
    Remove();
}

ScopedStatusService::~ScopedStatusService() { Remove(); }

std::wstring ScopedStatusService::DestinationFolder() { return CommonAppData() + L"\\Zorva\\NBX!3 SSRP"; }

// Every state but SERVICE_RUNNING gives 1, the pending ones included.
int ScopedStatusService::State() const {
    CServiceHandle service = OpenNamedService(m_name, SERVICE_QUERY_STATUS);
    if (!service) return -1;
    SERVICE_STATUS status{};
    if (!QueryServiceStatus(service.Get(), &status)) return 0;
    return status.dwCurrentState == SERVICE_RUNNING ? 2 : 1;
}

std::wstring ScopedStatusService::BinaryPath() const {
    CServiceHandle service = OpenNamedService(m_name, SERVICE_QUERY_CONFIG);
    if (!service) return L"";
    DWORD cbNeeded = 0;
    // This call is meant to fail: without a buffer it only reports the size needed.
    QueryServiceConfigW(service.Get(), nullptr, 0, &cbNeeded);
    std::vector<BYTE> buffer(cbNeeded ? cbNeeded : 1);
    auto* pConfig = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    if (!QueryServiceConfigW(service.Get(), pConfig, cbNeeded, &cbNeeded)) return L"";
    return pConfig->lpBinaryPathName ? pConfig->lpBinaryPathName : L"";
}

// A service that is already stopped refuses the control, yet the wait then finds SERVICE_STOPPED
// and the answer is true.
bool ScopedStatusService::Stop() const {
    CServiceHandle service = OpenNamedService(m_name, SERVICE_STOP | SERVICE_QUERY_STATUS);
    if (!service) return false;
    SERVICE_STATUS status{};
    ControlService(service.Get(), SERVICE_CONTROL_STOP, &status);
    return WaitForState(service.Get(), SERVICE_STOPPED);
}

// Stopping comes first: a running service is only marked for deletion, and its program's file
// cannot be deleted while it runs.
void ScopedStatusService::Remove() const {
    Stop();
    if (CServiceHandle service = OpenNamedService(m_name, DELETE)) DeleteService(service.Get());
    klvtest::DeleteTree(DestinationFolder());
}

}  // namespace klvagent
