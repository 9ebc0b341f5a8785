#include <gtest/gtest.h>

#include <string>

#include "SamplePrinters.h"
#include "TestSupport.h"

namespace {

constexpr wchar_t kDriver[] = L"KLV Filter Driver";
constexpr wchar_t kPrinter[] = L"KLV Filter Printer";
constexpr wchar_t kAppDefaults[] = L"Software\\Wine\\AppDefaults\\klv_osfilter_probe.exe";

enum : DWORD { F9X = 1, FNT = 2, FNT40 = 4, F2000 = 8, F2KL = 16, TooOld = 32 };

// Runs the probe under a Windows version set for it alone; its exit code, or -1.
DWORD RunProbe(const wchar_t* version, const std::wstring& installData) {
    klvtest::ScopedTestKey appDefaults(kAppDefaults);
    appDefaults.SetString(L"Version", version);
    std::wstring command = L"\"" + klvtest::ExeDir() + L"\\klv_osfilter_probe.exe\" \"" + kPrinter + L"\" \"" +
                           kDriver + L"\" \"" + installData + L"\"";
    return klvtest::RunProgram(command, 30000).value_or(static_cast<DWORD>(-1));
}

}  // namespace

TEST(OsFilters, FollowTheWindowsVersion) {
    std::string install = klvprinters::SampleInstallDataText(kDriver) +
                          "REGENTER=DRV,\"F9X\",1,WIN9X\r\n"
                          "REGENTER=DRV,\"FNT\",1,WINNT\r\n"
                          "REGENTER=DRV,\"FNT40\",1,WINNT40\r\n"
                          "REGENTER=DRV,\"F2000\",1,WIN2000\r\n"
                          "REGENTER=DRV,\"F2KL\",1,BUILD32,WIN2KLATER\r\n";
    klvprinters::ScopedDriverVariant variant(kDriver, klvprinters::SampleDataFileText(kDriver), install);
    klvprinters::ScopedTestPrinter printer(kPrinter, kDriver);
    ASSERT_TRUE(variant.Ok() && printer.Ok());
    struct Case {
        const wchar_t* version;
        DWORD filters;
        bool tooOld;
    } cases[] = {
        {L"nt40", FNT | FNT40, true},
        {L"win2k", FNT | F2000, false},
        {L"winxp64", FNT | F2000 | F2KL, false},
        {L"win7", FNT | F2000 | F2KL, false},
    };
    for (const Case& c : cases) {
        // The same values through the printer and from the file itself.
        EXPECT_EQ(RunProbe(c.version, variant.InstallDataPath()),
                  c.filters | (c.filters << 6) | (c.tooOld ? DWORD{TooOld} : DWORD{0}))
            << c.version;
    }
    // A Windows 9x process sees no x64 drivers in Wine's spooler: only the file answers.
    EXPECT_EQ(RunProbe(L"win98", variant.InstallDataPath()), (F9X << 6) | TooOld);
}
