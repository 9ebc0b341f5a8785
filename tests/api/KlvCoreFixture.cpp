/*
 * Sets up printers whose driver carries install data chosen by a test, loads klvcore.dll from the
 * sample install folder and reads back what the library left in the registry and the trace file. A
 * SessionPrinter edits the sample texts, makes a driver variant from them, adds the printer and
 * clears its monitoring key; its destructor clears the key again and removes the printer.
 * ViewedPrinter puts a logon entry and a simulator script on top of that. The sample driver has to
 * be installed before a KlvCore is built, because its constructor loads the library from that
 * folder at once.
 */
#include "KlvCoreFixture.h"

#include <windows.h>
#include <winspool.h>

#include <memory>
#include <regex>

#include "MonitorTargetKey.h"
#include "Owners.h"

namespace apitest {
namespace {

// The sample install data with the driver's own key and the chosen driver definitions.
std::string InstallData(const std::wstring& driver, const DriverDefinitions& defs) {
    std::string text = klvprinters::SampleInstallDataText(driver);
    // Only a definition that the sample already holds can be changed: without a match the text
    // comes back as it was. An empty value leaves a blank line, and the pattern stops before CR or
    // LF, so the neighbouring lines stay intact.
    auto replace = [&](const char* name, const std::optional<std::string>& value) {
        if (!value) return;
        std::string line = value->empty() ? "" : "REGENTER=DRV,\"" + std::string(name) + "\",\"" + *value + "\"";
        text = std::regex_replace(text, std::regex("REGENTER=DRV,\"" + std::string(name) + "\",[^\r\n]*"), line);
    };
    replace("LocalMonitoringTimer", defs.localTimer);
    replace("NetworkMonitoringTimer", defs.networkTimer);
    replace("DepExe", defs.depExe);
    replace("Z_KICN", defs.trayProgram);
    replace("Z_KRUN", defs.launcher);
    replace("Profile", defs.profile);
    replace("SMRT_QUORIL", defs.quoril);
    return text;
}

// The sample data file with the chosen web-link libraries.
std::string DataFile(const DriverDefinitions& defs) {
    std::string text = klvprinters::SampleDataFileText();
    auto replace = [&](const char* key, const std::optional<std::string>& value) {
        if (!value) return;
        std::string line = value->empty() ? "" : std::string(key) + "=" + *value;
        // The line feed in front and the "=" behind tie the match to the whole key: replacing
        // GoZorvaModuleI passes over the GoZorvaModuleI32 line, where "32" stands in place of the
        // "=".
        text = std::regex_replace(text, std::regex("\n" + std::string(key) + "=[^\r\n]*"), "\n" + line);
    };
    replace("GoZorvaModuleI32", defs.webLinkModule32);
    replace("GoZorvaModuleI", defs.webLinkModule);
    return text;
}

}  // namespace

tqsim::ByteString TextReply(const std::string& fields) { return tqsim::TextBytes("@BDC ST\r\n" + fields + "\f"); }

std::wstring KlvCore::Path() { return klvprinters::SampleInstallDir() + L"\\klvcore.dll"; }

KlvCore::KlvCore() : m_module(Path().c_str()) {
    // m_module is constructed before this body runs, although it is declared last. The pointers
    // lead into the loaded library, so none may be called after this object is gone.
    PrMonitoringStart = Get<PFN_PrMonitoringStart>("PrMonitoringStart");
    PrGetChannel = Get<PFN_PrGetChannel>("PrGetChannel");
    PrGetTimerValue = Get<PFN_PrGetTimerValue>("PrGetTimerValue");
    PrGetStatus = Get<PFN_PrGetStatus>("PrGetStatus");
    PrCheckModelID = Get<PFN_PrCheckModelID>("PrCheckModelID");
    PrMonitoringEnd = Get<PFN_PrMonitoringEnd>("PrMonitoringEnd");
    PrSetRegDefaultValue = Get<PFN_PrSetRegDefaultValue>("PrSetRegDefaultValue");
    PrReleaseRegistry = Get<PFN_PrReleaseRegistry>("PrReleaseRegistry");
    PrGetGoZorvaUrl = Get<PFN_PrGetGoZorvaUrl>("PrGetGoZorvaUrl");
    PrDocumentProperties = Get<PFN_PrDocumentProperties>("PrDocumentProperties");
    PrDisplaySpoolJob = Get<PFN_PrDisplaySpoolJob>("PrDisplaySpoolJob");
    PrEntryIconDlg = Get<PFN_PrEntryIconDlg>("PrEntryIconDlg");
    PrStartPreference = Get<PFN_PrStartPreference>("PrStartPreference");
}

SessionPrinter::SessionPrinter(const std::wstring& printer, const DriverDefinitions& defs)
    : m_printer(printer), m_driver(L"KLV Session " + printer) {
    if (!klvprinters::InstallSampleDriver()) return;
    m_variant = std::make_unique<klvprinters::ScopedDriverVariant>(m_driver, DataFile(defs),
                                                                   InstallData(m_driver, defs), defs.configFile);
    // The printer is added only when its driver variant is in place, since it is created with that
    // driver's name.
    m_ok = m_variant->Ok() && klvprinters::AddTestPrinter(m_printer, m_driver);
    m_port = klvprinters::PrinterPort(m_printer);
    m_ok = m_ok && !m_port.empty();
    DeleteMonitoringKey();
}

SessionPrinter::~SessionPrinter() {
    // The key goes while the printer still exists. The driver variant is a member and so is
    // removed after this body, when the printer no longer uses it.
    DeleteMonitoringKey();
    klvprinters::RemoveTestPrinter(m_printer);
}

std::wstring SessionPrinter::MonitoringKey() const {
    wchar_t path[MAX_PATH] = {};
    return GetTargetPrnKey(m_printer.c_str(), 0, path, MAX_PATH) == 0 ? path : L"";
}

void SessionPrinter::DeleteMonitoringKey() const {
    std::wstring key = MonitoringKey();
    // An empty path names no subkey; the check keeps the tree delete from being aimed at
    // HKEY_CURRENT_USER itself.
    if (!key.empty()) RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
}

ViewedPrinter::ViewedPrinter(const std::wstring& name)
    : m_printer(name), m_logonEntry(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", name) {
    if (!m_printer.Ok()) return;
    m_logonEntry.SetString(L"\"klvpanel.EXE\"");
    tqsim::PrinterSimulatorScript script;
    script.Printer(name).DeviceId(kDeviceId).Channel(kChannelLocal, 7).Status(TextReply("ST:04;"));
    m_ok = m_sim.Apply(script);
}

std::optional<DWORD> ReadDword(const std::wstring& key, const wchar_t* name) {
    DWORD value = 0, size = sizeof value;
    // The type filter makes a value of another type fail too, so nullopt can also mean "there, but
    // no DWORD".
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
    // The second call reports the bytes really copied, which can be fewer than the size asked for
    // first. An absent value and an empty one both give an empty vector.
    data.resize(size);
    return data;
}

int RunProbe(std::wstring commandLine) {
    klvtest::StartedProgram probe(std::move(commandLine));
    if (!probe.Started()) return -1000;
    const std::optional<DWORD> code = probe.WaitForCleanEnd(15000);
    return code ? static_cast<int>(*code) - 100 : -2000;
}

std::string ThisProgram() {
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A path that does not fit is cut and reported as MAX_PATH characters; it then gives an empty
    // string instead of a wrong path.
    return std::string(path, n < MAX_PATH ? n : 0);
}

std::wstring TakeTraceText(const std::wstring& logPath) {
    std::vector<uint8_t> bytes = klvtest::ReadFileBytes(logPath);
    DeleteFileW(logPath.c_str());
    if (bytes.size() < 2) return L"";
    // The first two bytes are not part of the text, and an odd last byte is dropped: a file of 12
    // bytes gives (12 - 2) / 2 = 5 characters.
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
}

}  // namespace apitest
