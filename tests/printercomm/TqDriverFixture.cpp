/*
 * Builds a printer whose driver's registry entries lead to a folder of simulator libraries. The
 * constructor depends on member order: the sample driver and the library copies come first, then
 * the driver variant made from the install text, then the printer that uses this variant.
 */
#include "TqDriverFixture.h"

#include <windows.h>

#include "BindingFixture.h"

namespace bindingtest {
namespace {

// Cuts each character to one byte, so the driver names passed in must be plain ASCII.
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

bool CopySimulators() {
    std::wstring dir = TqInstallDir();
    CreateDirectoryW(dir.c_str(), nullptr);
    for (const wchar_t* file : {L"TQAPI.DLL", L"TQAPI2.DLL", L"TQAPI3.DLL", L"TQAPI4.DLL", L"TQNOGETSTATUS.DLL"}) {
        std::wstring to = dir + L"\\" + file;
        // A failed copy is accepted when the file is already there, for example locked by a
        // process that has it loaded.
        if (!CopyFileW((SimulatorDir() + L"\\" + file).c_str(), to.c_str(), FALSE) &&
            GetFileAttributesW(to.c_str()) == INVALID_FILE_ATTRIBUTES)
            return false;
    }
    return true;
}

std::string InstallData(const std::wstring& driver, const TqDriverSpec& spec) {
    std::string text =
        "[Install]\r\nREGPATH=DRV,\"HKEY_LOCAL_MACHINE\\Software\\Zorva\\KLV3\\Driver\\" + Narrow(driver) + "\"\r\n";
    text += "REGENTER=DRV,\"InstallPath\",DRIVERDIR+\"\\KLVTQSIM\\\"\r\n";
    if (!spec.modelId.empty()) text += "REGENTER=DRV,\"ModelID\",\"" + spec.modelId + "\"\r\n";
    if (!spec.tqapi32.empty()) text += "REGENTER=DRV,\"TQAPI32\",\"" + spec.tqapi32 + "\"\r\n";
    if (spec.nVersion >= 0) text += "REGENTER=DRV,\"TQAPI_VERSION\"," + std::to_string(spec.nVersion) + "\r\n";
    return text;
}

}  // namespace

std::wstring TqInstallDir() { return klvprinters::DriverDirectory() + L"\\KLVTQSIM"; }

ScopedTqPrinter::ScopedTqPrinter(const std::wstring& printer, const TqDriverSpec& spec)
    : m_bSimulators(klvprinters::InstallSampleDriver() && CopySimulators()),
      m_variant(L"KLV TQ " + printer, "", InstallData(L"KLV TQ " + printer, spec)),
      m_printer(printer, m_variant.Name()) {}

}  // namespace bindingtest
