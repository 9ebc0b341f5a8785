/*
 * Gives the printer-information tests access to the registry, the installed sample profile and the
 * test libraries. Failed reads become recognisable default values, so tests can compare directly
 * without handling errors. What the recording library saw is fetched from a registry key, which
 * must be reset before a count is taken.
 */
#include "PrinterInfoTestSupport.h"

#include "MonitorTargetKey.h"
#include "PrinterFixture.h"
#include "TestSupport.h"

namespace klvtest {

namespace {
constexpr wchar_t kRecorderKey[] = L"Software\\KLVTest\\PrnRecorder";
}

void ClearTargetKeys() {
    RegDeleteTreeW(HKEY_CURRENT_USER, kZvlTargetPath);
    RegDeleteTreeW(HKEY_CURRENT_USER, kZvnTargetPath);
}

void PrnRecorder::Reset() { RegDeleteTreeW(HKEY_CURRENT_USER, kRecorderKey); }

// The value is absent after Reset, so the default must be 0 here and not the usual 0xDEADBEEF.
DWORD PrnRecorder::Calls() { return ReadUserDword(kRecorderKey, L"Calls", 0); }

std::wstring PrnRecorder::Last(const wchar_t* field) { return ReadUserString(kRecorderKey, field); }

std::wstring ScopedPrnDllModel::ProfilePath() { return klvprinters::SampleInstallDir() + L"\\KLVSMPL.PRF"; }

ScopedPrnDllModel::ScopedPrnDllModel(std::wstring model, const std::wstring& prnDll, const std::wstring& extraLines)
    : m_model(std::move(model)) {
    const std::wstring installDir = klvprinters::SampleInstallDir();
    CopyFileW((TestbedDir() + L"\\prnrec\\" + prnDll).c_str(), (installDir + L"\\" + prnDll).c_str(), FALSE);
    // A section is a list of NUL-separated lines ending with two NULs.
    std::wstring section = L"PrnDll=" + prnDll + L'\0' + extraLines + L'\0';
    // Extra lines A=1|B=2 become two NUL-separated entries after PrnDll. The terminator of c_str()
    // supplies the second closing NUL.
    for (wchar_t& ch : section) {
        if (ch == L'|') ch = L'\0';
    }
    WritePrivateProfileSectionW(m_model.c_str(), section.c_str(), ProfilePath().c_str());
}

ScopedPrnDllModel::~ScopedPrnDllModel() {
    // A null key name deletes the whole section, including the extra lines.
    WritePrivateProfileStringW(m_model.c_str(), nullptr, nullptr, ProfilePath().c_str());
}

std::string DriverInstallData(const std::wstring& driver, const std::string& installLines) {
    // Each character is narrowed to one byte, so the driver name must be plain ASCII.
    const std::string key(driver.begin(), driver.end());
    return "[Install]\r\nREGPATH=DRV,\"HKEY_LOCAL_MACHINE\\Software\\Zorva\\KLV3\\Driver\\" + key + "\"\r\n" +
           installLines;
}

DWORD ReadUserDword(const std::wstring& key, const wchar_t* value, DWORD dwDefault) {
    DWORD data = 0, size = sizeof data;
    // A value of another type also gives the default, because the type filter makes the call fail.
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value, RRF_RT_REG_DWORD, nullptr, &data, &size) != ERROR_SUCCESS)
        return dwDefault;
    return data;
}

std::wstring ReadUserString(const std::wstring& key, const wchar_t* value) {
    wchar_t data[1024] = {};
    // The size is in bytes. Text longer than 1023 characters does not fit and reads as <absent>.
    DWORD size = sizeof data;
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS)
        return L"<absent>";
    return data;
}

bool UserKeyExists(const std::wstring& key) {
    return CRegistryKey(HKEY_CURRENT_USER, key.c_str(), FALSE, KEY_READ).IsOpen();
}

CModuleOwner LoadInfoStrings() {
    return CModuleOwner(
        LoadLibraryExW((TestbedDir() + L"\\prnrec\\klvinfostr.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
}

}  // namespace klvtest
