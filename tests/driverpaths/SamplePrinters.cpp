#include "SamplePrinters.h"

#include <gtest/gtest.h>

#include <vector>

#include "PrinterFixture.h"
#include "TestSupport.h"

namespace samples {
namespace {

std::string ReadText(const std::wstring& path) {
    std::vector<uint8_t> bytes = klvtest::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

struct Variant {
    std::wstring driver, printer, stem;
};

std::vector<Variant>& Variants() {
    static std::vector<Variant> variants;
    return variants;
}

class SampleEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(klvprinters::InstallSampleDriver());
        ASSERT_TRUE(klvprinters::AddTestPrinter(kPrinter));
    }
    void TearDown() override {
        for (const Variant& v : Variants()) {
            klvprinters::RemoveTestPrinter(v.printer);
            klvprinters::RemoveDriver(v.driver);
            DeleteFileW((DriverDir() + L"\\" + v.stem + L".INI").c_str());
            DeleteFileW((DriverDir() + L"\\" + v.stem + L".DAT").c_str());
        }
        klvprinters::RemoveTestPrinter(kPrinter);
    }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new SampleEnvironment);

}  // namespace

std::string SampleDataFile() { return ReadText(klvprinters::PackageDir() + L"\\KLVSMPL.INI"); }

std::string SampleInstallData() { return ReadText(klvprinters::PackageDir() + L"\\KLVSMPL.DAT"); }

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

bool AddVariant(const std::wstring& driverName, const std::wstring& printer, const std::string& stem,
                std::string dataFileText, const std::string& installDataText) {
    std::string driver = Narrow(driverName);
    dataFileText = Replace(ReplaceAll(dataFileText, "KLV Sample Inkjet", driver), "SADatI=KLVSMPL.DAT",
                           "SADatI=" + stem + ".DAT");
    std::wstring wideStem(stem.begin(), stem.end());
    if (!klvtest::WriteFileText(DriverDir() + L"\\" + wideStem + L".DAT",
                                ReplaceAll(installDataText, "KLV Sample Inkjet", driver))) {
        return false;
    }
    if (!klvprinters::InstallDriverVariant(driverName, wideStem + L".INI", dataFileText)) return false;
    Variants().push_back({driverName, printer, wideStem});
    return klvprinters::AddTestPrinter(printer, driverName);
}

std::wstring DriverDir() { return klvprinters::DriverDirectory(); }

std::wstring InstallDir() { return klvprinters::SampleInstallDir() + L"\\"; }

}  // namespace samples
