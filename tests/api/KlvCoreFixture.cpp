#include "KlvCoreFixture.h"

#include <windows.h>
#include <winspool.h>

#include <memory>
#include <regex>

#include "MonitorTargetKey.h"

namespace apitest {
namespace {

// The sample install data with the driver's own key and the chosen timer definitions.
std::string InstallData(const std::wstring& driver, const DriverDefinitions& defs) {
    std::string text = klvprinters::SampleInstallDataText(driver);
    auto replace = [&](const char* name, const std::optional<std::string>& value) {
        if (!value) return;
        std::string line = value->empty() ? "" : "REGENTER=DRV,\"" + std::string(name) + "\",\"" + *value + "\"";
        text = std::regex_replace(text, std::regex("REGENTER=DRV,\"" + std::string(name) + "\",[^\r\n]*"), line);
    };
    replace("LocalMonitoringTimer", defs.localTimer);
    replace("NetworkMonitoringTimer", defs.networkTimer);
    return text;
}

std::wstring SessionDriver(const std::wstring& printer) { return L"KLV Session " + printer; }

}  // namespace

tqsim::ByteString TextReply(const std::string& fields) { return tqsim::TextBytes("@BDC ST\r\n" + fields + "\f"); }

std::wstring KlvCore::Path() { return klvprinters::SampleInstallDir() + L"\\klvcore.dll"; }

KlvCore::KlvCore() : m_hModule(LoadLibraryW(Path().c_str())) {
    PrMonitoringStart = Get<PFN_PrMonitoringStart>("PrMonitoringStart");
    PrGetChannel = Get<PFN_PrGetChannel>("PrGetChannel");
    PrGetTimerValue = Get<PFN_PrGetTimerValue>("PrGetTimerValue");
    PrGetStatus = Get<PFN_PrGetStatus>("PrGetStatus");
    PrCheckModelID = Get<PFN_PrCheckModelID>("PrCheckModelID");
    PrMonitoringEnd = Get<PFN_PrMonitoringEnd>("PrMonitoringEnd");
    PrSetRegDefaultValue = Get<PFN_PrSetRegDefaultValue>("PrSetRegDefaultValue");
    PrReleaseRegistry = Get<PFN_PrReleaseRegistry>("PrReleaseRegistry");
}

KlvCore::~KlvCore() {
    if (m_hModule) FreeLibrary(m_hModule);
}

SessionPrinter::SessionPrinter(const std::wstring& printer, const DriverDefinitions& defs)
    : m_bSample(klvprinters::InstallSampleDriver()),
      m_variant(SessionDriver(printer), klvprinters::SampleDataFileText(SessionDriver(printer)),
                InstallData(SessionDriver(printer), defs)),
      m_printer(printer, m_variant.Name()) {
    DeleteMonitoringKey();
}

SessionPrinter::~SessionPrinter() { DeleteMonitoringKey(); }

std::wstring SessionPrinter::MonitoringKey() const {
    wchar_t path[MAX_PATH] = {};
    return GetTargetPrnKey(Name().c_str(), 0, path, MAX_PATH) == 0 ? path : L"";
}

void SessionPrinter::DeleteMonitoringKey() const {
    std::wstring key = MonitoringKey();
    if (!key.empty()) RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
}

std::optional<DWORD> ReadDword(const std::wstring& key, const wchar_t* name) {
    DWORD value = 0, size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

std::vector<BYTE> ReadBinary(const std::wstring& key, const wchar_t* name) {
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_ANY, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return {};
    std::vector<BYTE> data(size);
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_ANY, nullptr, data.data(), &size) != ERROR_SUCCESS)
        return {};
    data.resize(size);
    return data;
}

std::wstring TakeTraceText(const std::wstring& logPath) {
    std::vector<uint8_t> bytes = klvtest::ReadFileBytes(logPath);
    DeleteFileW(logPath.c_str());
    if (bytes.size() < 2) return L"";
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
}

}  // namespace apitest
