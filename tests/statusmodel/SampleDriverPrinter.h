// A test printer of the sample driver with the driver's English resource library lent to
// the module as string and resource module, as an export does for its work.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <memory>
#include <string>
#include "PrinterFixture.h"

class SampleDriverPrinter : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static const std::wstring& Printer() { return s_printer; }
    static std::wstring InstallFile(const std::wstring& name);
    HMODULE Resources() const { return m_hResources; }
    // Makes the test printer with a model of the sample profile the printer the status model
    // serves; an empty utility name leaves the profile's.
    void UseModel(const std::wstring& model, int iInkColors, const std::wstring& utility = L"",
                  BOOL bLocalCommands = FALSE);

private:
    static std::wstring s_printer;
    static std::unique_ptr<klvprinters::ScopedTestPrinter> s_scoped;
    HMODULE m_hResources = nullptr;
};
