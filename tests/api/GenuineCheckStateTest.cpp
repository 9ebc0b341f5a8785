// PrCheckGenuineCartridgeW linked into the test program, so that the module's state can be read
// after each call: whatever the result, the redirection of local-machine reads is off, the
// resource, string and bitmap modules are the defaults again, and the driver's registry,
// resource and bitmap libraries are freed. Printers of driver variants make the set-up fail at
// each of its steps.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <regex>
#include <string>

#include "CartridgeTestSupport.h"
#include "DriverRegistrySwitch.h"
#include "ModuleFlags.h"
#include "PrinterFixture.h"

extern "C" int WINAPI PrCheckGenuineCartridgeW(LPCWSTR PrinterName, ULONGLONG* pCode, BYTE* pDetail,
                                               DWORD* pdwDetailSize);

namespace {

constexpr wchar_t kSamplePrinter[] = L"KLV Genuine Sample";
constexpr wchar_t kVariantDriver[] = L"KLV Genuine Variant";
constexpr wchar_t kVariantPrinter[] = L"KLV Genuine Variant P";
constexpr wchar_t kUnknownPrinter[] = L"KLV Genuine Nobody";
constexpr ULONGLONG kUntouchedCode = 0xDEADBEEFull;

// The first line that matches the pattern replaced.
std::string ReplaceLine(const std::string& text, const char* pattern, const char* line) {
    return std::regex_replace(text, std::regex(pattern), line, std::regex_constants::format_first_only);
}

struct StateCase {
    const char* name;
    // The variant driver's data file and install data (empty: the printer is not the variant's).
    std::string dataFile, installData;
    const wchar_t* printer;
    bool bRedirectedBefore;  // the redirection is on for the sample printer before the call
    cartridgetest::Bytes status;
    int iExpected;
};

class GenuineCheckState : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(klvprinters::InstallSampleDriver()); }

    // Every printer of the test answers as the sample model with six inks and the given status.
    bool Answer(const cartridgetest::Bytes& status) {
        tqsim::PrinterSimulatorScript script;
        for (const wchar_t* name : {kSamplePrinter, kVariantPrinter})
            cartridgetest::AddChipPrinter(script, name, status, cartridgetest::GenuineChips());
        return m_sim.Apply(script);
    }

    static void ExpectModuleStateRestored() {
        EXPECT_FALSE(IsDriverRegistryEnabled());
        EXPECT_EQ(GetOwnModuleHandle(), GetResourceModuleHandle());
        EXPECT_EQ(nullptr, GetStringModuleHandle());
        EXPECT_EQ(nullptr, GetBitmapModuleHandle());
        for (const wchar_t* library : {L"drvinfo1.dll", L"klvres_en.dll", L"klvbmp.dll"})
            EXPECT_EQ(nullptr, GetModuleHandleW(library)) << "still loaded: " << testing::PrintToString(library);
    }

    tqsim::ScopedPrinterSimulator m_sim;
    klvprinters::ScopedTestPrinter m_printer{kSamplePrinter};
};

TEST_F(GenuineCheckState, EveryResultLeavesTheRedirectionOffAndTheDefaultModules) {
    ASSERT_TRUE(m_printer.Ok());
    const std::string data = klvprinters::SampleDataFileText(kVariantDriver);
    const std::string install = klvprinters::SampleInstallDataText(kVariantDriver);
    const cartridgetest::Bytes genuine = cartridgetest::SixInkStatus(0, 0x3F);
    const StateCase cases[] = {
        {"the registry library is missing", ReplaceLine(data, "ZVDRVINFO0164=[^\r\n]*", "ZVDRVINFO0164=klvnoreg.dll"),
         install, kVariantPrinter, false, genuine, -1},
        {"an unknown printer finds no registry library", "", "", kUnknownPrinter, false, genuine, -1},
        {"an unknown printer while the redirection is on", "", "", kUnknownPrinter, true, genuine, -52},
        {"no model ID", data, ReplaceLine(install, "REGENTER=DRV,\"ModelID\",[^\r\n]*", ""), kVariantPrinter, false,
         genuine, -54},
        // The profile has no section of the model, so no bitmap library.
        {"no bitmap library", data,
         ReplaceLine(install, "REGENTER=DRV,\"ModelID\",[^\r\n]*", "REGENTER=DRV,\"ModelID\",\"KSI-300\""),
         kVariantPrinter, false, genuine, -55},
        // The LMW module names a file that exists but is no library.
        {"the resource library does not load",
         ReplaceLine(data, "LMWModuleI=[^\r\n]*", "LMWModuleI=klvlmw.dll\r\nKLV3UIRESModuleI=KLVSMPL.DAT"), install,
         kVariantPrinter, false, genuine, -55},
        // The libraries were lent when the status read fails.
        {"the status read fails", "", "", kSamplePrinter, false, cartridgetest::FourInkStatus(0, 0x3F), -63},
        {"all genuine", "", "", kSamplePrinter, false, genuine, 0},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Answer(c.status));
        std::optional<klvprinters::ScopedDriverVariant> variant;
        std::optional<klvprinters::ScopedTestPrinter> printer;
        if (!c.dataFile.empty()) {
            variant.emplace(kVariantDriver, c.dataFile, c.installData);
            ASSERT_TRUE(variant->Ok());
            printer.emplace(kVariantPrinter, kVariantDriver);
            ASSERT_TRUE(printer->Ok());
        }
        if (c.bRedirectedBefore) {
            ASSERT_EQ(1, EnableDriverRegistry(DRIVER_REGISTRY_BY_PRINTER, kSamplePrinter));
        }
        ULONGLONG ullCode = kUntouchedCode;
        BYTE buffer[60] = {};
        DWORD dwSize = sizeof buffer;
        EXPECT_EQ(c.iExpected, PrCheckGenuineCartridgeW(c.printer, &ullCode, buffer, &dwSize));
        EXPECT_EQ(c.iExpected == 0 ? 0x100000000ull : kUntouchedCode, ullCode);
        EXPECT_EQ(60u, dwSize);
        ExpectModuleStateRestored();
    }
}

}  // namespace
