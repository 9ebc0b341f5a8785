// The rules an export scope applies by its row: resource lending and the bracketing
// redirection, both put back when the scope ends.
#include <gtest/gtest.h>

#include <string>

#include "DriverRegistrySwitch.h"
#include "ExportScope.h"
#include "ModuleState.h"
#include "SamplePrinters.h"
#include "TestSupport.h"

namespace {

class ExportScopeTest : public ::testing::Test {
protected:
    // Lent libraries and the redirection live in state shared by the whole process, so each test
    // must leave it reset for the next.
    void TearDown() override { ResetModuleState(); }
};

TEST_F(ExportScopeTest, LendsResourceLibrariesForTheCallOnly) {
    const std::wstring resource = klvtest::TestbedDir() + L"\\klvteststr.dll";
    const std::wstring bitmap = klvtest::TestbedDir() + L"\\sehprobe.dll";
    {
        CExportScope scope(ExportId::PrStartView);
        EXPECT_FALSE(scope.LendResources(L"C:\\no-such-folder\\none.dll"));
        EXPECT_EQ(GetResourceModuleHandle(), GetOwnModuleHandle()) << "a failed lending lends nothing";
        ASSERT_TRUE(scope.LendResources(resource.c_str(), bitmap.c_str()));
        // GetModuleHandleW adds no reference, so this check does not keep the library loaded and
        // the null checks after the scope stay meaningful.
        HMODULE hResource = GetModuleHandleW(L"klvteststr.dll");
        ASSERT_NE(hResource, nullptr);
        EXPECT_EQ(GetResourceModuleHandle(), hResource);
        // Only a resource and a bitmap library were lent; strings come from the resource library.
        EXPECT_EQ(GetStringModuleHandle(), hResource);
        EXPECT_EQ(GetBitmapModuleHandle(), GetModuleHandleW(L"sehprobe.dll"));
    }
    EXPECT_EQ(GetResourceModuleHandle(), GetOwnModuleHandle());
    EXPECT_EQ(GetStringModuleHandle(), nullptr);
    EXPECT_EQ(GetBitmapModuleHandle(), nullptr);
    // Null here shows that the scope gave up its hold on the libraries as well as restoring the
    // handles.
    EXPECT_EQ(GetModuleHandleW(L"klvteststr.dll"), nullptr);
    EXPECT_EQ(GetModuleHandleW(L"sehprobe.dll"), nullptr);
}

TEST_F(ExportScopeTest, BracketingRowSwitchesTheRedirectionOffEvenWhenARefillLeftItOn) {
    ASSERT_EQ(EnableDriverRegistry(DRIVER_REGISTRY_BY_PRINTER, samples::kPrinter), 1);
    {
        // The redirection is already on when the scope starts, yet the scope switches it off at
        // its end instead of returning to the earlier state.
        CExportScope scope(ExportId::PrDocumentProperties, {.printer = samples::kPrinter});
        EXPECT_EQ(scope.RedirectionResult(), 1);
        EXPECT_TRUE(IsDriverRegistryEnabled());
    }
    EXPECT_FALSE(IsDriverRegistryEnabled());
    EXPECT_EQ(DriverData().DriverRegistry.LoadedModule(), nullptr);

    {
        // This row finds the driver registry by driver name, with no printer given.
        CExportScope scope(ExportId::PrQuorSameDrvs, {.driver = L"KLV Sample Inkjet"});
        EXPECT_EQ(scope.RedirectionResult(), 1);
    }
    EXPECT_FALSE(IsDriverRegistryEnabled());

    // A row that leaves the redirection alone.
    ASSERT_EQ(EnableDriverRegistry(DRIVER_REGISTRY_BY_PRINTER, samples::kPrinter), 1);
    { CExportScope scope(ExportId::PrGetStatus); }
    // Still on from the call before the scope; TearDown clears it.
    EXPECT_TRUE(IsDriverRegistryEnabled());
}

TEST_F(ExportScopeTest, RefillAtTheStartOfTheRow) {
    CExportScope scope(ExportId::PrReleaseRegistry, {.printer = samples::kPrinter, .driver = L"KLV Sample Inkjet"});
    EXPECT_EQ(scope.RefillResult(), -1) << "no port and no model";
    EXPECT_EQ(pBaseInfo->IsEnablePrnInfo(), -1);
    // Exit hands back the value it is given, here 3, even though the refill failed.
    EXPECT_EQ(scope.Exit(3), 3);
}

}  // namespace
