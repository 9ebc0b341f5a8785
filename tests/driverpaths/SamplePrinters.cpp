/*
 * Installs the sample driver and its shared printer once, before the first test of the program,
 * and removes the printer after the last. The small helpers edit the sample's texts and name its
 * folders.
 */
#include "SamplePrinters.h"

#include <gtest/gtest.h>

#include <memory>

namespace samples {
namespace {

class SampleEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(klvprinters::InstallSampleDriver());
        m_printer = std::make_unique<klvprinters::ScopedTestPrinter>(kPrinter);
        ASSERT_TRUE(m_printer->Ok());
    }
    void TearDown() override { m_printer.reset(); }

private:
    std::unique_ptr<klvprinters::ScopedTestPrinter> m_printer;
};

// Registered during static initialisation, before the tests run; GoogleTest takes ownership of the
// environment and deletes it.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new SampleEnvironment);

}  // namespace

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

std::wstring DriverDir() { return klvprinters::DriverDirectory(); }

std::wstring InstallDir() { return klvprinters::SampleInstallDir() + L"\\"; }

}  // namespace samples
