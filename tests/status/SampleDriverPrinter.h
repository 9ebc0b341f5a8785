// A test printer of the sample driver with the driver's English resource library lent to
// the module as string and resource module, as an export does for its work.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <memory>
#include <string>
#include "CModuleOwner.h"
#include "PrinterFixture.h"

class SampleDriverPrinter : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static const std::wstring& Printer() { return s_printer; }
    static std::wstring InstallFile(const std::wstring& name);
    HMODULE Resources() const { return m_resources.Get(); }
    // Makes the test printer with a model of the sample profile the printer of the printer
    // information, with the model's settings; a utility name replaces the profile's.
    void UseModel(const std::wstring& model, const std::wstring& utility = L"");

private:
    static std::wstring s_printer;
    static std::unique_ptr<klvprinters::ScopedTestPrinter> s_scoped;
    CModuleOwner m_resources;
};
