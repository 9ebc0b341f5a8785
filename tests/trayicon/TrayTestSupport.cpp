/*
 * Gives the tray suites their view of what a start or a logon entry left behind, and the driver
 * they run against. Tests write and read the current user's Run value here, cut the command-file
 * path out of it or out of a recorded command line, and compare the file's bytes with text turned
 * into UTF-16. Missing things come back as an empty result or a marker text, so a test fails at
 * its comparison.
 */
#include "TrayTestSupport.h"

#include <shellapi.h>

#include <sstream>

#include "DriverRegistrySwitch.h"
#include "PrinterFixture.h"

namespace traytest {

std::wstring InstallDir() { return klvprinters::SampleInstallDir(); }

klvtest::ProgramRecord WaitForStart(const klvtest::ProgramRecords& records, const std::wstring& exeName) {
    std::vector<klvtest::ProgramRecord> started = records.WaitFor(exeName, 1);
    return started.empty() ? klvtest::ProgramRecord{} : started.front();
}

std::vector<BYTE> Utf16(const std::wstring& text) {
    const BYTE* p = reinterpret_cast<const BYTE*>(text.data());
    return std::vector<BYTE>(p, p + text.size() * sizeof(wchar_t));
}

std::vector<BYTE> Utf16Z(const std::wstring& text) {
    std::vector<BYTE> bytes = Utf16(text);
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

namespace {
constexpr wchar_t kRun[] = L"software\\Microsoft\\Windows\\CurrentVersion\\Run";
}

// A value that exists with empty data returns an empty text, which a test can tell from the marker
// for a missing one.
std::wstring RunValue(const std::wstring& name) {
    wchar_t data[2048] = {};
    DWORD size = sizeof data;
    if (RegGetValueW(HKEY_CURRENT_USER, kRun, name.c_str(), RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS)
        return L"<absent>";
    return data;
}

void SetRunValue(const std::wstring& name, const std::wstring& data) {
    // The registry takes the size in bytes with the closing NUL: three characters give 8.
    RegSetKeyValueW(HKEY_CURRENT_USER, kRun, name.c_str(), REG_SZ, data.c_str(),
                    static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
}

void DeleteRunValue(const std::wstring& name) { RegDeleteKeyValueW(HKEY_CURRENT_USER, kRun, name.c_str()); }

std::unique_ptr<klvprinters::ScopedDriverVariant> TrayDriverVariant(
    const std::wstring& driver, const std::vector<std::pair<std::string, std::string>>& definitions) {
    // The registry library of an earlier start stays loaded: free it so the package's files
    // can be copied again.
    DisableDriverRegistry();
    // "GROUP,name" names a value of another REGPATH group than DRV.
    auto entry = [](const std::string& name) {
        // Z_KICN becomes REGENTER=DRV,"Z_KICN", and MNU,924 becomes REGENTER=MNU,"924", with the
        // comma kept from the name.
        const size_t comma = name.find(',');
        return comma == std::string::npos
                   ? "REGENTER=DRV,\"" + name + "\","
                   : "REGENTER=" + name.substr(0, comma + 1) + "\"" + name.substr(comma + 1) + "\",";
    };
    std::istringstream lines(klvprinters::SampleInstallDataText(driver));
    std::string line, out;
    while (std::getline(lines, line)) {
        bool replaced = false;
        for (const auto& [name, data] : definitions) {
            // The prefix includes the closing quote and comma, so a name never matches a longer
            // one that begins with it.
            if (line.rfind(entry(name), 0) == 0) replaced = true;
        }
        if (!replaced) out += line + "\n";
    }
    for (const auto& [name, data] : definitions) {
        if (!data.empty()) out += entry(name) + data + "\r\n";
    }
    return std::make_unique<klvprinters::ScopedDriverVariant>(driver, klvprinters::SampleDataFileText(), out);
}

std::wstring CommandFileSwitches(const CTrayCmdInfo& writer, bool bLogon) {
    const std::wstring name(writer.m_szFileName);
    return bLogon ? L"/FU \"" + std::wstring(writer.m_szTempFolder) + name + L"\" /EF \"HKCU\""
                  : L"/FU \"" + name + L"\"";
}

std::wstring CommandFileOf(const std::wstring& commandLine) {
    const size_t at = commandLine.find(L"/FU \"");
    if (at == std::wstring::npos) return {};
    // The switch with its opening quote is 5 characters: in /FU "a.tmp" the path starts at 5, the
    // closing quote is at 10, and 5 characters are taken.
    const size_t end = commandLine.find(L'"', at + 5);
    return end == std::wstring::npos ? std::wstring() : commandLine.substr(at + 5, end - at - 5);
}

bool IconShown(HWND hWnd) {
    // The zeroed flags mark no field as changed, and the icon is looked up by the window and the
    // id 0.
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = hWnd;
    return Shell_NotifyIconW(NIM_MODIFY, &nid) != FALSE;
}

}  // namespace traytest
