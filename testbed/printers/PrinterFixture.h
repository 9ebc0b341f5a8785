// Installs the sample driver package (testbed/driver) into the spooler of the Wine prefix and
// adds or removes printers that use it. Used by tests and by the klvprinters tool.
// The spooler is global to the prefix: test suites that call these hold the ctest lock "spooler".
#pragma once
#include <windows.h>

#include <string>

namespace klvprinters {

// The sample driver and its model.
inline constexpr wchar_t kSampleDriver[] = L"KLV Sample Inkjet";
inline constexpr wchar_t kSampleModelId[] = L"KSI-100";
inline constexpr wchar_t kSampleDataFile[] = L"KLVSMPL.INI";
// Install folder of the sample driver below the driver folder.
inline constexpr wchar_t kSampleInstallFolder[] = L"KLVSMPL";

// The built package (build/testbed/driver), found beside or above the running program.
std::wstring PackageDir();
// The spooler's driver folder for x64 drivers (…\spool\drivers\x64\3).
std::wstring DriverDirectory();
// The sample driver's install folder (driver folder + "\KLVSMPL").
std::wstring SampleInstallDir();

// Copies the package into the driver folder and installs the sample driver. Repeatable.
bool InstallSampleDriver();
// Installs another driver that shares the package's files but has a data file of its own,
// written into the driver folder under dataFileName with the given text, and optionally a
// configuration library of its own in the driver folder (Wine's PostScript driver otherwise).
// Repeatable.
bool InstallDriverVariant(const std::wstring& driverName, const std::wstring& dataFileName,
                          const std::string& dataFileText, const std::wstring& configFile = L"");
bool RemoveDriver(const std::wstring& driverName);

// Adds a printer with the driver (the sample driver by default) and a file in the temporary
// folder as port; an existing printer of that name is replaced. Installs nothing.
bool AddTestPrinter(const std::wstring& printer, const std::wstring& driver = kSampleDriver);
bool RemoveTestPrinter(const std::wstring& printer);
// The port of an installed printer; empty when the spooler does not know it.
std::wstring PrinterPort(const std::wstring& printer);

// A printer that exists for one scope (removed again at its end).
class ScopedTestPrinter {
public:
    explicit ScopedTestPrinter(std::wstring printer, const std::wstring& driver = kSampleDriver);
    ~ScopedTestPrinter();
    ScopedTestPrinter(const ScopedTestPrinter&) = delete;
    ScopedTestPrinter& operator=(const ScopedTestPrinter&) = delete;
    bool Ok() const { return m_ok; }
    const std::wstring& Name() const { return m_printer; }

private:
    std::wstring m_printer;
    bool m_ok;
};

}  // namespace klvprinters
