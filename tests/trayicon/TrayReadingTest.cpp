// The tray program's reading of a command file that names a printer the spooler has: the
// options completed from the printer and its driver's data leave no handle behind, however
// often it is read (a process keeps only what the system opens once, such as the key of the
// INI-file mapping that the first profile read opens).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "CTrayCmdInfo.h"
#include "PrinterFixture.h"
#include "ProcessResources.h"
#include "SupportHost.h"
#include "TestSupport.h"

namespace {

constexpr wchar_t kReadingPrinter[] = L"KLV Tray Reading";

// One start's reading: a command file with the printer only, completed as the tray program
// completes it (driver and port from the spooler, the model from the driver's data).
void ReadPrinterCommandFile(const klvtest::ScopedTempDir& dir) {
    const std::wstring path = dir.File(L"Z_Kread.tmp");
    const std::wstring text = L"/P \"" + std::wstring(kReadingPrinter) + L"\"\n";
    ASSERT_TRUE(klvtest::WriteFileBytes(path, text.data(), text.size() * sizeof(wchar_t)));
    CTrayCmdInfo cmd;
    cmd.SetText((L"\"klvtray.exe\" /FU \"" + path + L"\"").c_str());
    SetSupportHost(SupportHost::TrayProgram);
    cmd.Parse();
    SetSupportHost(SupportHost::Library);
    DeleteFileW(path.c_str());
    EXPECT_EQ(std::wstring(cmd.m_szDriverName), klvprinters::kSampleDriver);
    EXPECT_EQ(std::wstring(cmd.m_szModelID), klvprinters::kSampleModelId);
}

}  // namespace

TEST(TrayReading, CompletingTheOptionsFromAPrinterLeavesNoHandle) {
    ASSERT_TRUE(klvprinters::InstallSampleDriver());
    klvprinters::ScopedTestPrinter printer(kReadingPrinter);
    ASSERT_TRUE(printer.Ok());
    klvtest::ScopedTempDir dir;
    klvtest::ExpectFlat([&] { ReadPrinterCommandFile(dir); }, 200, 256 * 1024);
}
