// Installs the sample driver package (testbed/driver) into the spooler of the Wine prefix and
// adds or removes printers that use it. Used by tests and by the klvprinters tool.
// The spooler is global to the prefix: test suites that call these hold the ctest lock "spooler".
#pragma once
#include <windows.h>

#include <optional>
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
// The sample driver's English resource library in its install folder.
std::wstring SampleResourceLibrary();

// Copies the package into the driver folder (files that are there already unchanged are left
// alone) and installs the sample driver. Repeatable.
bool InstallSampleDriver();
bool RemoveDriver(const std::wstring& driverName);

// The sample driver's data file and install data as text, with the sample driver's name (its
// registry key, its data-file section) replaced by driverName: the start of a variant's texts.
std::string SampleDataFileText(const std::wstring& driverName = kSampleDriver);
std::string SampleInstallDataText(const std::wstring& driverName = kSampleDriver);

// Adds a printer with the driver (the sample driver by default) and a file in the temporary
// folder as port; an existing printer of that name is replaced. Installs nothing.
bool AddTestPrinter(const std::wstring& printer, const std::wstring& driver = kSampleDriver);
bool RemoveTestPrinter(const std::wstring& printer);
// The port of an installed printer; empty when the spooler does not know it.
std::wstring PrinterPort(const std::wstring& printer);
// Sets or clears the printer's work-offline attribute; false when the spooler refuses.
bool SetWorkOffline(const std::wstring& printer, bool bOffline);

// The test fixtures below are the place for new ones: a suite that needs a driver or a printer
// of its own builds it from these (see tests/README.md).

// A driver variant for one scope: a driver that shares the sample package (its libraries,
// install folder and resources) but has a data file of its own and, when install data is
// given, install data of its own, which the data file's "SADatI=" then names (the line is set,
// or added to the section "User Mode Printer Driver Information"). The fixture names both
// files; the driver and its files are removed at the end of the scope, so printers of the
// driver are declared after it. configFile names a configuration library of the driver's own in
// the driver folder (empty: Wine's PostScript driver).
class ScopedDriverVariant {
public:
    ScopedDriverVariant(std::wstring driver, std::string dataFileText,
                        std::optional<std::string> installDataText = std::nullopt,
                        const std::wstring& configFile = L"");
    ~ScopedDriverVariant();
    ScopedDriverVariant(const ScopedDriverVariant&) = delete;
    ScopedDriverVariant& operator=(const ScopedDriverVariant&) = delete;
    bool Ok() const { return m_ok; }
    const std::wstring& Name() const { return m_driver; }
    // Paths of the files in the driver folder; the install data's is set when there is some.
    const std::wstring& DataFilePath() const { return m_dataFile; }
    const std::wstring& InstallDataPath() const { return m_installData; }

private:
    std::wstring m_driver;
    std::wstring m_dataFile;
    std::wstring m_installData;
    bool m_ok = false;
};

// A printer for one scope, of the sample driver or of the driver given, with a file in the
// temporary folder as port; removed again at the end of the scope.
class ScopedTestPrinter {
public:
    explicit ScopedTestPrinter(std::wstring printer, const std::wstring& driver = kSampleDriver);
    ~ScopedTestPrinter();
    ScopedTestPrinter(const ScopedTestPrinter&) = delete;
    ScopedTestPrinter& operator=(const ScopedTestPrinter&) = delete;
    bool Ok() const { return m_ok; }
    const std::wstring& Name() const { return m_printer; }
    const std::wstring& Port() const { return m_port; }

private:
    std::wstring m_printer;
    bool m_ok;
    std::wstring m_port;
};

// A printer connection (\\server\printer) that the spooler lists while its print server does
// not answer: opening it fails with ERROR_INVALID_PRINTER_NAME, as for an unknown printer, and
// only the spooler's list tells the two apart. Wine's AddPrinterConnectionW adds nothing and its
// spooler reads no HKCU "Printers\Connections"; it lists what its printers key holds, so the
// connection is written there as a network printer of that name. Removed at the end of the scope.
class ScopedOfflineConnection {
public:
    ScopedOfflineConnection(const std::wstring& server, const std::wstring& printer);
    ~ScopedOfflineConnection() { Forget(); }
    ScopedOfflineConnection(const ScopedOfflineConnection&) = delete;
    ScopedOfflineConnection& operator=(const ScopedOfflineConnection&) = delete;
    bool Ok() const { return m_ok; }
    // The connection's printer name, \\server\printer.
    const std::wstring& Name() const { return m_name; }
    // Takes the connection off the spooler's list, as the user's removal of it does.
    void Forget();

private:
    std::wstring m_name;
    std::wstring m_key;
    bool m_ok = false;
};

}  // namespace klvprinters
