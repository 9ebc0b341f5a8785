// The sample driver and printers these suites share, installed once per test program, and
// variant drivers with data and install-data files of their own.
#pragma once
#include <string>

namespace samples {

// A printer of the sample driver "KLV Sample Inkjet".
inline constexpr wchar_t kPrinter[] = L"KLV Paths Sample";

// The sample driver's data file and install data as text, to build variants from.
std::string SampleDataFile();
std::string SampleInstallData();
// Replaces the first occurrence of a text.
std::string Replace(std::string text, const std::string& from, const std::string& to);

// Installs a driver named driverName whose data file "<stem>.INI" is dataFileText and whose
// install data "<stem>.DAT" is installDataText (its SADatI is set accordingly), and a printer
// of it named printer. Removed again at the end of the test program.
bool AddVariant(const std::wstring& driverName, const std::wstring& printer, const std::string& stem,
                std::string dataFileText, const std::string& installDataText);

std::wstring DriverDir();
std::wstring InstallDir();  // with its trailing backslash

}  // namespace samples
