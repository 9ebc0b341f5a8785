// The version dialog for drivers of each communication-library generation: which version
// lines show and what they read, from the driver definitions, the driver's own local-machine
// key, the communication library's version key and the files' version resources.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "CModuleOwner.h"
#include "CVersionDlg.h"
#include "DialogDriver.h"
#include "ModuleState.h"
#include "PrinterFixture.h"
#include "SampleResources.h"
#include "Screenshot.h"
#include "TestSupport.h"

namespace swtest {
namespace {

using klvtest::DialogDriver;

// The install data, pBaseInfo->DriverName and the driver's registry key all take their name from
// here, so they meet on one driver. Generation 4 gives "KLV Version G4".
std::wstring VersionDriver(int generation) { return L"KLV Version G" + std::to_wstring(generation); }

// A driver sharing the sample package whose install data names the generation (none for 0).
std::unique_ptr<klvprinters::ScopedDriverVariant> VersionDriverVariant(int generation) {
    const std::wstring driver = VersionDriver(generation);
    std::string data = klvprinters::SampleInstallDataText(driver);
    // Drops any TQAPI_VERSION entry of the sample data first, so that generation 0 ends with none
    // and the others with exactly one. The pattern stops before the line break, so neighbouring
    // entries stay on lines of their own.
    data = std::regex_replace(data, std::regex("REGENTER=DRV,\"TQAPI_VERSION\",[^\r\n]*"), "");
    if (generation) data += "\r\nREGENTER=DRV,\"TQAPI_VERSION\"," + std::to_string(generation) + "\r\n";
    return std::make_unique<klvprinters::ScopedDriverVariant>(driver, klvprinters::SampleDataFileText(), data);
}

// Which copy of the first-generation library a bare "TQAPI.DLL" finds.
enum class DefaultLibrary { None, WithoutEnvInfo, WithEnvInfo };

// One row of the table: first what is written to the registry and offered on disk, then what the
// dialog must show. An empty string means that the value is not written. networkName and the four
// versions are dereferenced unchecked and must not be null, while tqText and receiveText may be
// null when their line is hidden.
struct VersionCase {
    const char* name;
    int generation;
    const wchar_t* tqapi32;  // null: no value
    // Empty leaves the value out of the registry, which is a different case from writing 0.
    std::optional<DWORD> wardelType;
    const wchar_t* networkName;
    // When false, the TQAPIInfo key is not made and the four version strings below go unused.
    bool infoKey;
    const wchar_t *base, *version, *version4, *version2;
    DefaultLibrary library;
    // expected
    bool tqShown;
    const wchar_t* tqText;
    bool receiveShown;
    const wchar_t* receiveText;
    bool noEnvInfoShown;
};

class VersionDlgTest : public ::testing::TestWithParam<VersionCase> {
protected:
    // The install and the driver variants are shared by the tests of a suite. Assertions are not
    // made here; the outcome is kept in s_installed, and SetUp fails each test on it.
    static void SetUpTestSuite() {
        ResetModuleState();
        s_installed = klvprinters::InstallSampleDriver();
        // One variant for each generation from 0 to 4. The condition is tested again on each
        // round, so the first variant that fails ends the loop and leaves s_installed false.
        for (int g = 0; g <= 4 && s_installed; ++g) {
            s_variants.push_back(VersionDriverVariant(g));
            s_installed = s_variants.back()->Ok();
        }
        s_core = CModuleOwner((klvtest::ExeDir() + L"\\klvcore.dll").c_str());
    }
    // GoogleTest counts the table's cases and the plain TEST_F as two suites, so the setup can run
    // twice in one process. Emptying the list here lets the second run start afresh.
    static void TearDownTestSuite() {
        s_variants.clear();
        s_core.Free();
    }
    void SetUp() override {
        ASSERT_TRUE(s_installed);
        ASSERT_TRUE(s_core.IsLoaded());
        ASSERT_TRUE(res.Ok());
        // Kept so that TearDown can put it back; otherwise later tests in this process would go on
        // with the klvcore.dll handle.
        m_hOwnBefore = GetOwnModuleHandle();
        SetOwnModuleHandle(s_core.Get());
        pBaseInfo->PrinterName = L"";
        pBaseInfo->ModelID = L"KSI-100";
    }
    void TearDown() override {
        SetOwnModuleHandle(m_hOwnBefore);
        // The cookie is null unless a directory was added. The directory leaves the search list
        // here, before the m_dllDir member is destroyed.
        if (m_cookie) RemoveDllDirectory(m_cookie);
    }
    // Makes a bare "TQAPI.DLL" find the chosen simulator copy.
    void OfferDefaultLibrary(DefaultLibrary library) {
        if (library == DefaultLibrary::None) return;
        // Both copies end up under the same file name, TQAPI.DLL, so the dialog's lookup is the
        // same and only the library behind it differs.
        const wchar_t* copy = library == DefaultLibrary::WithEnvInfo ? L"TQENVINFO.DLL" : L"TQAPI.DLL";
        ASSERT_TRUE(CopyFileW((klvtest::TestbedDir() + L"\\tqapi\\" + copy).c_str(),
                              m_dllDir.File(L"TQAPI.DLL").c_str(), FALSE));
        m_cookie = AddDllDirectory(m_dllDir.Path().c_str());
        ASSERT_NE(nullptr, m_cookie);
    }
    // Runs the dialog; the driver reads it and presses OK.
    void RunDialog(const std::function<void(HWND)>& read, const wchar_t* screenshot = nullptr) {
        CVersionDlg dlg;
        DialogDriver driver(20000);
        // The first callable stays inside the dialog until it closes, so the second one has to
        // press OK or the run would not end normally.
        int result = driver.Run([&] { return dlg.Run(); },
                                [&](DialogDriver& d) {
                                    HWND hDlg = d.WaitForDialog();
                                    ASSERT_NE(nullptr, hDlg);
                                    read(hDlg);
                                    // Taken after the checks but before OK, which closes the
                                    // window.
                                    if (screenshot) klvtest::SaveScreenshot(screenshot, hDlg);
                                    DialogDriver::PressButton(hDlg, IDOK);
                                });
        // 1 is the value of IDOK, so the dialog must have ended through the button pressed above.
        EXPECT_EQ(1, result);
    }
    // Looks at the control's own style bit. IsWindowVisible would also depend on the dialog window
    // being visible.
    static bool Shown(HWND hDlg, int id) { return HasStyle(GetDlgItem(hDlg, id), WS_VISIBLE); }

    static inline bool s_installed = false;
    static inline std::vector<std::unique_ptr<klvprinters::ScopedDriverVariant>> s_variants;
    static inline CModuleOwner s_core;
    SampleResources res;
    HMODULE m_hOwnBefore = nullptr;
    klvtest::ScopedTempDir m_dllDir;
    DLL_DIRECTORY_COOKIE m_cookie = nullptr;
};

// Prepares the registry and the library search for one row, then opens the dialog and compares its
// lines. Everything must be in place before RunDialog, and the scoped keys must outlive it.
TEST_P(VersionDlgTest, ShowsTheVersionLinesOfTheDriversLibraries) {
    const VersionCase& c = GetParam();
    pBaseInfo->DriverName = VersionDriver(c.generation).c_str();
    klvtest::ScopedTestKey driverKey(L"Software\\Zorva\\KLV3\\Driver\\" + VersionDriver(c.generation),
                                     HKEY_LOCAL_MACHINE);
    if (c.tqapi32) driverKey.SetString(L"TQAPI32", c.tqapi32);
    if (c.wardelType) driverKey.SetDword(L"WardelType", *c.wardelType);
    if (*c.networkName) driverKey.SetString(L"ADDNETWORK_NAME", c.networkName);
    // Declared outside the block below so that the key lasts until the dialog has been read.
    std::optional<klvtest::ScopedTestKey> infoKey;
    if (c.infoKey) {
        infoKey.emplace(L"Software\\Zorva\\TQAPIInfo", HKEY_LOCAL_MACHINE);
        const std::pair<const wchar_t*, const wchar_t*> values[] = {{L"TQAPIVersion", c.base},
                                                                    {L"Version", c.version},
                                                                    {L"TQAPI4Version", c.version4},
                                                                    {L"TQAPI2Version", c.version2}};
        // Empty strings are skipped, so the dialog meets a missing value and not an empty one.
        for (const auto& [name, value] : values)
            if (*value) infoKey->SetString(name, value);
    }
    OfferDefaultLibrary(c.library);

    // One case alone saves a picture. The std::string makes this a comparison of text; two plain
    // char pointers would be compared by address.
    const bool bScreenshot = std::string(c.name) == "gen4_network_agent";
    RunDialog(
        [&](HWND hDlg) {
            // These three lines read the same in every row: they do not depend on the generation
            // or on the registry values.
            EXPECT_EQ(L"Ver. 1.20.0.3", DialogDriver::ItemText(hDlg, CVersionDlg::IDC_DRIVER));
            EXPECT_EQ(L"Ver. 2.50.11", DialogDriver::ItemText(hDlg, CVersionDlg::IDC_LAUNCHER));
            EXPECT_EQ(L"Ver. 4.10", DialogDriver::ItemText(hDlg, CVersionDlg::IDC_LIBRARY));
            EXPECT_EQ(c.tqShown, Shown(hDlg, CVersionDlg::IDC_TQAPI));
            EXPECT_EQ(c.tqShown, Shown(hDlg, CVersionDlg::IDC_TQAPI_LABEL));
            // The text is compared only for a visible line, because hidden rows carry a null
            // tqText, from which no std::wstring may be built.
            if (c.tqShown) {
                EXPECT_EQ(std::wstring(c.tqText), DialogDriver::ItemText(hDlg, CVersionDlg::IDC_TQAPI));
            }
            EXPECT_EQ(c.receiveShown, Shown(hDlg, CVersionDlg::IDC_RECEIVE));
            EXPECT_EQ(c.receiveShown, Shown(hDlg, CVersionDlg::IDC_RECEIVE_LABEL));
            if (c.receiveShown) {
                EXPECT_EQ(std::wstring(c.receiveText), DialogDriver::ItemText(hDlg, CVersionDlg::IDC_RECEIVE));
            }
            // The two notices appear and vanish together.
            EXPECT_EQ(c.noEnvInfoShown, Shown(hDlg, CVersionDlg::IDC_NO_ENVINFO_1));
            EXPECT_EQ(c.noEnvInfoShown, Shown(hDlg, CVersionDlg::IDC_NO_ENVINFO_2));
        },
        bScreenshot ? L"version_dialog.png" : nullptr);
}

constexpr auto kNone = DefaultLibrary::None;
constexpr std::optional<DWORD> kNoWardel = std::nullopt;

// With generation 4, WardelType 0 and a network name, versions 4.20 and 1.00 join to "Ver. 4.20 /
// 1.00"; with WardelType 1 and no network name the line is hidden. A missing version shows "-" in
// some rows, whereas without the TQAPIInfo key the generation 1 line is hidden. Generation 0 has
// no entry to go by, and its rows differ by the TQAPI32 file name, in either letter case. The row
// names become test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, VersionDlgTest,
    ::testing::Values(VersionCase{"gen4_network_agent", 4, L"tqapi4.dll", 0, L"NET1", true, L"1.00", L"", L"4.20", L"",
                                  kNone, true, L"Ver. 4.20 / 1.00", false, nullptr, false},
                      VersionCase{"gen4_agent_without_network", 4, L"tqapi4.dll", 1, L"", true, L"1.00", L"", L"4.20",
                                  L"", kNone, false, nullptr, false, nullptr, false},
                      VersionCase{"gen4_agent_on_network_without_own_version", 4, L"tqapi4.dll", 1, L"NET1", true,
                                  L"1.00", L"", L"", L"", kNone, true, L"Ver. 1.00", false, nullptr, false},
                      VersionCase{"gen4_local_without_own_version", 4, L"tqapi4.dll", 0, L"", true, L"1.00", L"", L"",
                                  L"", kNone, true, L"-", false, nullptr, false},
                      VersionCase{"gen3_receive_module", 3, L"TQAPI3.DLL", kNoWardel, L"", true, L"1.00", L"", L"", L"",
                                  kNone, false, nullptr, true, L"Ver. 3.10 R7", false},
                      VersionCase{"gen0_third_library", 0, L"tqapi3.dll", kNoWardel, L"", true, L"1.00", L"", L"", L"",
                                  kNone, false, nullptr, true, L"Ver. 3.10 R7", false},
                      VersionCase{"gen0_default_library_without_env_query", 0, nullptr, kNoWardel, L"", true, L"",
                                  L"0.9", L"", L"", DefaultLibrary::WithoutEnvInfo, true, L"Ver. 0.9", false, nullptr,
                                  true},
                      VersionCase{"gen0_default_library_with_env_query", 0, nullptr, kNoWardel, L"", true, L"", L"0.9",
                                  L"", L"", DefaultLibrary::WithEnvInfo, true, L"Ver. 0.9", false, nullptr, false},
                      VersionCase{"gen0_fourth_library_without_agent_type", 0, L"TQAPI4.DLL", kNoWardel, L"", true,
                                  L"1.0", L"", L"4.1", L"", kNone, true, L"Ver. 4.1", false, nullptr, false},
                      VersionCase{"gen2_local", 2, L"tqapi2.dll", kNoWardel, L"", true, L"1.00", L"", L"", L"2.5",
                                  kNone, true, L"Ver. 2.5", false, nullptr, false},
                      VersionCase{"gen2_network", 2, L"tqapi2.dll", kNoWardel, L"NET1", true, L"1.00", L"", L"", L"2.5",
                                  kNone, true, L"Ver. 2.5 / 1.00", false, nullptr, false},
                      VersionCase{"gen1_without_version_key", 1, L"tqapi32.dll", kNoWardel, L"", false, L"", L"", L"",
                                  L"", kNone, false, nullptr, false, nullptr, false},
                      VersionCase{"gen1_without_base_version", 1, L"tqapi32.dll", kNoWardel, L"", true, L"", L"", L"",
                                  L"", kNone, true, L"-", false, nullptr, false}),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

// Runs once outside the table, so GetParam must not be called here. No driver key is prepared, as
// only the driver line is checked.
TEST_F(VersionDlgTest, ModelWithoutDriverVersionKeepsTheTemplateText) {
    pBaseInfo->DriverName = VersionDriver(1).c_str();
    pBaseInfo->ModelID = L"KSI-200";
    RunDialog([&](HWND hDlg) { EXPECT_EQ(L"-", DialogDriver::ItemText(hDlg, CVersionDlg::IDC_DRIVER)); });
}

}  // namespace
}  // namespace swtest
