/*
 * Parses one command text first under the library host and then under the tray host, and checks
 * that the tray parse alone takes driver, port and model from the spooler.
 */
#include <gtest/gtest.h>

#include <string>

#include "CTrayCmdInfo.h"
#include "PrinterFixture.h"
#include "SupportHost.h"

namespace {

// Serves the tray program for one scope.
class ScopedTrayHost {
public:
    ScopedTrayHost() { SetSupportHost(SupportHost::TrayProgram); }
    // Sets Library, not the host found on entry, so an inner scope would end an outer one early.
    ~ScopedTrayHost() { SetSupportHost(SupportHost::Library); }
};

}  // namespace

TEST(TrayCmdCompletion, TrayProgramCompletesDriverPortAndModel) {
    ASSERT_TRUE(klvprinters::InstallSampleDriver());
    klvprinters::ScopedTestPrinter printer(L"KLV Tray Options");
    ASSERT_TRUE(printer.Ok());
    const std::wstring text = L"/P \"KLV Tray Options\" /O \"given port\"";

    // Has to parse before the tray scope below begins, since the host setting is shared.
    CTrayCmdInfo library;
    library.SetText(text.c_str());
    ASSERT_TRUE(library.Parse());
    EXPECT_TRUE(library.m_szDriverName.IsEmpty()) << "the library's parse completes nothing";

    ScopedTrayHost tray;
    CTrayCmdInfo cmd;
    cmd.SetText(text.c_str());
    ASSERT_TRUE(cmd.Parse());
    EXPECT_EQ(std::wstring(cmd.m_szDriverName), klvprinters::kSampleDriver);
    EXPECT_NE(std::wstring(cmd.m_szPortName), L"given port") << "driver and port both come from the spooler";
    EXPECT_EQ(std::wstring(cmd.m_szModelID), klvprinters::kSampleModelId);

    // A printer the spooler does not know keeps what was given.
    CTrayCmdInfo unknown;
    // The tray host is still set here, so the empty driver name comes from the failed printer
    // lookup.
    unknown.SetText(L"/P \"KLV Tray Nowhere\" /O \"USB003\" /M \"KSI-200\"");
    ASSERT_TRUE(unknown.Parse());
    EXPECT_TRUE(unknown.m_szDriverName.IsEmpty());
    EXPECT_EQ(std::wstring(unknown.m_szPortName), L"USB003");
    EXPECT_EQ(std::wstring(unknown.m_szModelID), L"KSI-200");
}
