// The library as a host loads it: fixed ordinals, a load that touches nothing, the refill
// rule of the registry exports and the trace scopes of the exports.
#include <windows.h>
#include <shlobj.h>

#include "CTraceLog.h"
#include "KlvCoreFixture.h"

namespace apitest {
namespace {

// All 23 exports, each by name and by its ordinal, and nothing else in the export directory.
TEST(LibraryEntry, ExportsHaveTheirFixedOrdinals) {
    // The library is loaded from the sample package, whichever test ran before.
    ASSERT_TRUE(klvprinters::InstallSampleDriver());
    KlvCore core;
    ASSERT_NE(core.Module(), nullptr);
    const struct {
        const char* name;
        WORD ordinal;
    } exports[] = {{"PrCheckGenuineCartridgeA", 1},
                   {"PrCheckGenuineCartridgeW", 2},
                   {"PrCheckModelID", 3},
                   {"PrDisplaySpoolJob", 4},
                   {"PrDocumentProperties", 5},
                   {"PrEntryIconDlg", 6},
                   {"PrGetChannel", 7},
                   {"PrGetGoZorvaUrl", 8},
                   {"PrGetPrinterStatus", 9},
                   {"PrGetPrinterStatus2", 10},
                   {"PrGetStatus", 11},
                   {"PrGetTimerValue", 12},
                   {"PrIconInstall", 13},
                   {"PrMonitoringEnd", 14},
                   {"PrMonitoringStart", 15},
                   {"PrPackagePopUp", 16},
                   {"PrQuorSameDrvs", 17},
                   {"PrQuorilPopUp", 18},
                   {"PrReleasePrinterStatus", 19},
                   {"PrReleaseRegistry", 20},
                   {"PrSetRegDefaultValue", 21},
                   {"PrStartPreference", 22},
                   {"PrStartView", 23}};
    for (const auto& e : exports) {
        SCOPED_TRACE(e.name);
        FARPROC byName = GetProcAddress(core.Module(), e.name);
        ASSERT_NE(byName, nullptr);
        EXPECT_EQ(GetProcAddress(core.Module(), MAKEINTRESOURCEA(e.ordinal)), byName);
    }
    const auto* base = reinterpret_cast<const BYTE*>(core.Module());
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    ASSERT_NE(dir.VirtualAddress, 0u);
    const auto* table = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    EXPECT_EQ(table->Base, 1u);
    EXPECT_EQ(table->NumberOfFunctions, 23u);
    EXPECT_EQ(table->NumberOfNames, 23u);
}

TEST(LibraryEntry, LoadingAndUnloadingLoadsNoOutsideLibrary) {
    tqsim::ScopedPrinterSimulator sim;
    tqsim::PrinterSimulatorScript script;
    script.Printer(L"*").DeviceId(kDeviceId).Channel(kChannelLocal, 7).Status(TextReply("ST:04;"));
    ASSERT_TRUE(sim.Apply(script));
    ASSERT_TRUE(klvprinters::InstallSampleDriver());
    {
        KlvCore core;
        ASSERT_NE(core.Module(), nullptr);
        EXPECT_EQ(GetModuleHandleW(L"drvinfo1.dll"), nullptr);
        EXPECT_EQ(GetModuleHandleW(L"tqapi32.dll"), nullptr);
    }
    EXPECT_EQ(GetModuleHandleW(KlvCore::Path().c_str()), nullptr);
    EXPECT_TRUE(sim.Calls().empty());
}

class RegistryExports : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(printer.Ok());
        ASSERT_NE(core.Module(), nullptr);
    }
    SessionPrinter printer{L"KLV Api Registry"};
    KlvCore core;
};

TEST_F(RegistryExports, ReleaseRegistryRefusesWhenTheRefillFails) {
    LPCWSTR p = printer.Name().c_str(), d = printer.Driver().c_str(), o = printer.Port().c_str();
    EXPECT_EQ(core.PrReleaseRegistry(p, d, L"", L"KSI-100"), 1);
    EXPECT_EQ(core.PrReleaseRegistry(p, d, o, nullptr), 1);
    EXPECT_EQ(core.PrReleaseRegistry(p, d, o, L"KSI-100"), 0);
    // A model without a profile section still refills (partially) and so succeeds.
    EXPECT_EQ(core.PrReleaseRegistry(p, d, o, L"NO-SUCH-MODEL"), 0);
}

TEST_F(RegistryExports, SetRegDefaultValueFillsTheMonitoringKey) {
    LPCWSTR p = printer.Name().c_str(), d = printer.Driver().c_str(), o = printer.Port().c_str();
    EXPECT_EQ(core.PrSetRegDefaultValue(L"", d, o, L"KSI-100", L""), 1);
    EXPECT_EQ(printer.MonitoringKey(), L"");

    // The refill inside the export creates the key through the model's library (this one),
    // whose nested call finds it and creates nothing more.
    EXPECT_EQ(core.PrSetRegDefaultValue(p, d, o, L"KSI-100", L""), 0);
    std::wstring key = printer.MonitoringKey();
    ASSERT_NE(key, L"");
    EXPECT_EQ(ReadDword(key, L"SoundNotifyEnable").has_value(), true);
    // A second call rewrites the defaults of the same key.
    EXPECT_EQ(core.PrSetRegDefaultValue(p, d, o, L"KSI-100", L""), 0);
    EXPECT_EQ(printer.MonitoringKey(), key);
}

TEST(LibraryTrace, ExportsOpenTraceScopesNamedAfterThemselves) {
    SessionPrinter printer{L"KLV Api Trace"};
    ASSERT_TRUE(printer.Ok());
    std::wstring logPath = CTraceLog::GetLogPath().operator LPCWSTR();
    std::wstring folder = logPath.substr(0, logPath.find_last_of(L'\\'));
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    DeleteFileW(logPath.c_str());
    {
        // The switch is read once while the library loads.
        klvtest::ScopedRegValue logSwitch(HKEY_CURRENT_USER, L"Software\\Zorva\\KLV3", L"log");
        logSwitch.SetDword(1);
        KlvCore traced;
        traced.PrReleaseRegistry(printer.Name().c_str(), printer.Driver().c_str(), printer.Port().c_str(), L"KSI-100");
    }
    std::vector<uint8_t> bytes = klvtest::ReadFileBytes(logPath);
    DeleteFileW(logPath.c_str());
    ASSERT_GE(bytes.size(), 2u);
    std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    EXPECT_NE(text.find(L"PrReleaseRegistry()\n"), std::wstring::npos);
    EXPECT_NE(text.find(L"exit : 0\n"), std::wstring::npos);
}

}  // namespace
}  // namespace apitest

namespace apitest {
namespace {

// Runs the exit probe for the printer and waits for it; its exit code, or -1.
DWORD RunExitProbe(const SessionPrinter& printer, const wchar_t* mode) {
    std::wstring cmd = L"\"" + klvtest::ExeDir() + L"\\api_exit_probe.exe\" \"" + KlvCore::Path() + L"\" \"" +
                       printer.Name() + L"\" \"" + printer.Driver() + L"\" \"" + printer.Port() + L"\" KSI-100 " + mode;
    return klvtest::RunProgram(cmd, 30000).value_or(DWORD(-1));
}

TEST(LibraryUnload, ProcessExitLeavesTheCommunicationLibraryAlone) {
    tqsim::ScopedPrinterSimulator sim;  // inherited by the probe through the environment
    SessionPrinter printer(L"KLV Api Exit");
    ASSERT_TRUE(printer.Ok());
    tqsim::PrinterSimulatorScript script;
    script.Printer(printer.Name()).DeviceId(kDeviceId).Channel(kChannelLocal, 7).Status(TextReply("ST:04;"));
    ASSERT_TRUE(sim.Apply(script));
    std::wstring logPath = CTraceLog::GetLogPath().operator LPCWSTR();
    SHCreateDirectoryExW(nullptr, logPath.substr(0, logPath.find_last_of(L'\\')).c_str(), nullptr);
    DeleteFileW(logPath.c_str());
    klvtest::ScopedRegValue logSwitch(HKEY_CURRENT_USER, L"Software\\Zorva\\KLV3", L"log");
    logSwitch.SetDword(1);

    // An ordinary unload releases and frees the library.
    ASSERT_EQ(RunExitProbe(printer, L"unload"), 0u);
    EXPECT_EQ(sim.Calls("TQInitialize").size(), 1u);
    EXPECT_EQ(sim.Calls("TQRelease").size(), 1u);
    EXPECT_NE(TakeTraceText(logPath).find(L"CTqApiBase::Destroy"), std::wstring::npos);

    // At process exit with the session still open, the unload neither releases nor frees it.
    sim.ClearLog();
    ASSERT_EQ(RunExitProbe(printer, L"exit"), 0u);
    EXPECT_EQ(sim.Calls("TQInitialize").size(), 1u);
    EXPECT_EQ(sim.Calls("TQRelease").size(), 0u);
    std::wstring trace = TakeTraceText(logPath);
    EXPECT_NE(trace.find(L"PrGetChannel()"), std::wstring::npos);
    EXPECT_EQ(trace.find(L"CTqApiBase::Destroy"), std::wstring::npos);
}

}  // namespace
}  // namespace apitest
