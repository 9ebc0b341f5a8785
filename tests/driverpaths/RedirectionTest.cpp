/*
 * Checks that registry reads made through CHklmRegistryKey can be switched to the driver's own
 * registry library and back. The same key path exists in the real registry and in the library's
 * store with different values, so the value that comes back tells which side answered. The fixture
 * writes the real values with the redirection off; the tests then switch it on by printer or
 * driver name, read again, and switch it off. The switch is state shared by the whole process, so
 * each test has to start and end with it off. The last test covers how the library's path is
 * worked out.
 */
#include <gtest/gtest.h>

#include <string>

#include "CDriverPathCache.h"
#include "CDriverRegistryDll.h"
#include "CHklmRegistryKey.h"
#include "DriverRegistrySwitch.h"
#include "ModuleState.h"
#include "SamplePrinters.h"
#include "TestSupport.h"

using samples::kPrinter;
using std::wstring;

namespace {

constexpr wchar_t kSampleDriver[] = L"KLV Sample Inkjet";
// A key that both the real registry and the drvinfo1 stand-in's store hold, with other values.
constexpr wchar_t kProbeKey[] = L"Software\\Zorva\\KLV3\\DrvInfoProbe";

struct Read {
    bool open;
    wstring source;
    DWORD number;
};

// Opens a new key on each call, so the result follows the switch as it stands at that moment. A
// key that does not open gives open = false, source "default" and number 0, as the test with the
// incomplete library expects.
Read ReadProbe() {
    CHklmRegistryKey key(HKEY_LOCAL_MACHINE, kProbeKey);
    return {key.IsOpen() != FALSE, static_cast<LPCWSTR>(key.QueryString(L"Source", L"default")),
            key.QueryDWORD(L"Number")};
}

// The real registry's key for the test; the redirection is off before and after each test.
class Redirection : public ::testing::Test {
protected:
    // The switch goes off before the values are written, so a test starts from the real registry's
    // "registry" and 7 whatever ran before it.
    void SetUp() override {
        DisableDriverRegistry();
        m_key.SetString(L"Source", L"registry");
        m_key.SetDword(L"Number", 7);
    }
    // Runs even when an ASSERT has ended the test early, so the redirection does not leak into the
    // next test. m_key is a member and is destroyed only after this.
    void TearDown() override { DisableDriverRegistry(); }

    klvtest::ScopedTestKey m_key{kProbeKey, HKEY_LOCAL_MACHINE};
};

}  // namespace

TEST_F(Redirection, ReadsGoThroughTheDriverLibraryWhileOn) {
    Read direct = ReadProbe();
    EXPECT_EQ(direct.source, L"registry");
    EXPECT_EQ(direct.number, 7u);

    ASSERT_EQ(EnableDriverRegistry(DRIVER_REGISTRY_BY_PRINTER, kPrinter), 1);
    EXPECT_TRUE(IsDriverRegistryEnabled());
    Read redirected = ReadProbe();
    EXPECT_TRUE(redirected.open);
    EXPECT_EQ(redirected.source, L"drvinfo1");
    EXPECT_EQ(redirected.number, 42u);
    // Keys that only the real registry holds do not open through the library.
    CHklmRegistryKey onlyReal(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows NT\\CurrentVersion");
    EXPECT_FALSE(onlyReal.IsOpen());

    // A second switch-on changes nothing, whatever it names.
    EXPECT_EQ(EnableDriverRegistry(DRIVER_REGISTRY_BY_DRIVER, L"No Such Driver"), 1);
    EXPECT_EQ(ReadProbe().source, L"drvinfo1");

    DisableDriverRegistry();
    EXPECT_FALSE(IsDriverRegistryEnabled());
    EXPECT_EQ(DriverData().DriverRegistry.LoadedModule(), nullptr);
    EXPECT_EQ(ReadProbe().source, L"registry");
    DisableDriverRegistry();  // a second switch-off does nothing
    EXPECT_EQ(ReadProbe().source, L"registry");
}

TEST_F(Redirection, ByDriverAndKeyHeldAcrossTheSwitch) {
    // The letter case differs from the installed name on purpose: the driver is found regardless
    // of case.
    ASSERT_EQ(EnableDriverRegistry(DRIVER_REGISTRY_BY_DRIVER, L"klv sample INKJET"), 1);
    CHklmRegistryKey held(HKEY_LOCAL_MACHINE, kProbeKey);
    EXPECT_EQ(wstring(held.QueryString(L"Source")), L"drvinfo1");
    // The key was opened through the library and is closed that way, even after the switch.
    DisableDriverRegistry();
    // Once the library is off, the held key yields the caller's default. It does not fall back to
    // the real registry, which would have answered "registry".
    EXPECT_EQ(wstring(held.QueryString(L"Source", L"default")), L"default");
    held.Close();
    EXPECT_FALSE(held.IsOpen());
}

TEST_F(Redirection, RefusedRequests) {
    // Each refused request leaves the switch off: a null name, a kind of 3, an unknown printer and
    // an unknown driver. Reads therefore still reach the real registry afterwards.
    EXPECT_EQ(EnableDriverRegistry(DRIVER_REGISTRY_BY_PRINTER, nullptr), -1);
    EXPECT_EQ(EnableDriverRegistry(3, kPrinter), -1);
    EXPECT_EQ(EnableDriverRegistry(DRIVER_REGISTRY_BY_PRINTER, L"No Such Printer"), -1);
    EXPECT_EQ(EnableDriverRegistry(DRIVER_REGISTRY_BY_DRIVER, L"No Such Driver"), -1);
    EXPECT_FALSE(IsDriverRegistryEnabled());
    EXPECT_EQ(ReadProbe().source, L"registry");
    // With no library bound, the direct call reports an error instead of opening the real key.
    HKEY key = nullptr;
    EXPECT_EQ(DriverRegOpenKey(kProbeKey, KEY_READ, &key), ERROR_INVALID_ACCESS);
}

TEST_F(Redirection, LibraryWithoutAllOrdinalsBindsNothing) {
    const std::wstring driver = L"KLV Redirect Partial";
    std::string data = samples::Replace(klvprinters::SampleDataFileText(driver), "ZVDRVINFO0164=drvinfo1.dll",
                                        "ZVDRVINFO0164=drvinfo1p.dll");
    // The variant is declared before its printer, so the printer is destroyed first and never
    // outlives the driver it uses.
    klvprinters::ScopedDriverVariant variant(driver, data, klvprinters::SampleInstallDataText(driver));
    klvprinters::ScopedTestPrinter printer(L"KLV Redirect Partial P", driver);
    ASSERT_TRUE(variant.Ok() && printer.Ok());
    // Switching on succeeds as soon as the library loads, even though its functions cannot be
    // bound. The result 1 therefore does not promise that keys will open.
    ASSERT_EQ(EnableDriverRegistry(DRIVER_REGISTRY_BY_PRINTER, L"KLV Redirect Partial P"), 1);
    EXPECT_NE(DriverData().DriverRegistry.LoadedModule(), nullptr);
    HKEY key = nullptr;
    EXPECT_EQ(DriverRegOpenKey(kProbeKey, KEY_READ, &key), ERROR_INVALID_ACCESS);
    // Neither the library nor the real registry answers.
    Read read = ReadProbe();
    EXPECT_FALSE(read.open);
    EXPECT_EQ(read.source, L"default");
    EXPECT_EQ(read.number, 0u);
}

TEST_F(Redirection, RegistryLibraryPaths) {
    CDriverPathCache cache;
    wstring dir = samples::DriverDir();
    EXPECT_EQ(wstring(cache.GetDriverDirectory(kPrinter)), dir);
    EXPECT_EQ(wstring(cache.GetDataFile(kPrinter)), dir + L"\\KLVSMPL.INI");
    EXPECT_EQ(wstring(cache.GetRegistryDllPath(kPrinter)), dir + L"\\drvinfo1.dll");
    EXPECT_EQ(wstring(cache.GetRegistryDllPathByDriver(L"KLV SAMPLE INKJET")), dir + L"\\drvinfo1.dll");
    // An unknown driver gives the bare default file name without a folder, while an empty printer
    // name gives an empty path.
    EXPECT_EQ(wstring(cache.GetRegistryDllPathByDriver(L"No Such Driver")), L"drvinfo1.DLL");
    EXPECT_EQ(wstring(cache.GetRegistryDllPath(L"")), L"");

    // Without the key the default library of the driver folder is used.
    const std::wstring driver = L"KLV Redirect Default";
    std::string data = samples::Replace(klvprinters::SampleDataFileText(driver), "ZVDRVINFO0164=drvinfo1.dll", "");
    klvprinters::ScopedDriverVariant variant(driver, data, klvprinters::SampleInstallDataText(driver));
    klvprinters::ScopedTestPrinter printer(L"KLV Redirect Default P", driver);
    ASSERT_TRUE(variant.Ok() && printer.Ok());
    // The temporary cache lives until the end of the full expression, so the returned text is
    // copied into the wstring before the cache is gone.
    EXPECT_EQ(wstring(CDriverPathCache().GetRegistryDllPath(L"KLV Redirect Default P")), dir + L"\\drvinfo1.DLL");
    ASSERT_EQ(EnableDriverRegistry(DRIVER_REGISTRY_BY_PRINTER, L"KLV Redirect Default P"), 1);
    EXPECT_EQ(ReadProbe().source, L"drvinfo1");
}
