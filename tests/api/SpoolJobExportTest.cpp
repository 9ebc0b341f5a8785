// PrDisplaySpoolJob through the built library: without a printer name nothing opens.
#include "KlvCoreFixture.h"
#include "PrinterFixture.h"

namespace apitest {
namespace {

TEST(SpoolJobExport, EmptyOrNullNameOpensNothing) {
    ASSERT_TRUE(klvprinters::InstallSampleDriver());  // the library is loaded from the driver's folder
    KlvCore core;
    ASSERT_NE(nullptr, core.PrDisplaySpoolJob);
    EXPECT_EQ(-1, core.PrDisplaySpoolJob(nullptr, nullptr));
    EXPECT_EQ(-1, core.PrDisplaySpoolJob(L"", nullptr));
}

}  // namespace
}  // namespace apitest
