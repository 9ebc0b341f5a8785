// PrIconInstall through klvcore.dll: for the printers of a driver whose ink-ordering program
// is this host, a monitoring key, a logon entry and a tray start each, and nothing for others.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <winspool.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CModuleOwner.h"
#include "CTraceLog.h"
#include "CWorkerThread.h"
#include "MonitorTargetKey.h"
#include "Owners.h"
#include "PrinterFixture.h"
#include "TrayTestSupport.h"

using namespace traytest;

namespace {

constexpr wchar_t kIconDriver[] = L"KLV Icon Install";
using PFN_PrIconInstall = int(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR);

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

std::wstring HostPath() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

std::wstring KeyOf(const std::wstring& printer) {
    wchar_t key[MAX_PATH] = {};
    return GetTargetPrnKey(printer.c_str(), 0, key, MAX_PATH) == 0 ? key : L"";
}

void RemoveKeys(const std::wstring& name) {
    wchar_t key[MAX_PATH];
    while (GetTargetPrnKey(name.c_str(), 0, key, MAX_PATH) == 0) DeleteRegTree(key);
}

DWORD Dword(const std::wstring& key, const wchar_t* name) {
    DWORD value = 0xDEADBEEF, size = sizeof value;
    RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size);
    return value;
}

int KeysNamed(const std::wstring& name) {
    int n = 0;
    const CRegistryKey parent(HKEY_CURRENT_USER, kZvlTargetPath, FALSE, KEY_READ);
    if (!parent.IsOpen()) return 0;
    wchar_t sub[MAX_PATH];
    for (DWORD i = 0;; ++i) {
        DWORD cch = MAX_PATH;
        if (RegEnumKeyExW(parent.GetHandle(), i, sub, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        wchar_t value[MAX_PATH] = {};
        DWORD size = sizeof value;
        if (RegGetValueW(parent.GetHandle(), sub, L"Name", RRF_RT_REG_SZ, nullptr, value, &size) == ERROR_SUCCESS &&
            lstrcmpiW(value, name.c_str()) == 0)
            ++n;
    }
    return n;
}

class IconInstall : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(klvprinters::InstallSampleDriver());
        s_driver = TrayDriverVariant(kIconDriver, {{"DepExe", "\"" + Narrow(HostPath()) + "\""},
                                                   {"Z_KICN", "DRIVERDIR+\"\\KLVSMPL\\klvtrayrec.EXE\""}});
        ASSERT_TRUE(s_driver->Ok());
    }
    void SetUp() override {
        for (const wchar_t* name : {L"KLV Icon A", L"KLV Icon B", L"KLV Icon Other", L"KLV Icon Gone"}) {
            RemoveKeys(name);
            DeleteRunValue(name);
        }
    }
    void TearDown() override {
        for (const wchar_t* name : {L"KLV Icon A", L"KLV Icon B", L"KLV Icon Other"}) {
            StartupFileCleanup(name);
            RemoveKeys(name);
            DeleteRunValue(name);
        }
    }
    static void StartupFileCleanup(const std::wstring& name) {
        const std::wstring file = CommandFileOf(RunValue(name));
        if (!file.empty()) DeleteFileW(file.c_str());
    }

    static void TearDownTestSuite() { s_driver.reset(); }

    static inline std::unique_ptr<klvprinters::ScopedDriverVariant> s_driver;
    klvprinters::ScopedTestPrinter m_a{L"KLV Icon A", kIconDriver};
    klvprinters::ScopedTestPrinter m_b{L"KLV Icon B", kIconDriver};
    klvprinters::ScopedTestPrinter m_other{L"KLV Icon Other"};
    klvtest::ScopedTestKey m_inkOrder{L"Software\\Zorva\\KLV Icon Install IO_URL", HKEY_LOCAL_MACHINE};
    klvtest::ProgramRecords m_records;
};

}  // namespace

TEST_F(IconInstall, RegistersEveryPrinterOfTheDriverThatThisHostOwns) {
    ASSERT_TRUE(m_a.Ok() && m_b.Ok() && m_other.Ok());
    // A stale key of a deleted printer, and printer A's key with other values.
    klvtest::ScopedTestKey stale(std::wstring(kZvlTargetPath) + L"\\P0000000000000042");
    stale.SetString(L"Name", L"KLV Icon Gone");
    const std::wstring keyA = std::wstring(kZvlTargetPath) + L"\\P0000000000000041";
    RegSetKeyValueW(HKEY_CURRENT_USER, keyA.c_str(), L"Name", REG_SZ, L"KLV Icon A", sizeof L"KLV Icon A");
    DWORD seven = 7, ninetynine = 99;
    RegSetKeyValueW(HKEY_CURRENT_USER, keyA.c_str(), L"Setting", REG_DWORD, &seven, sizeof seven);
    RegSetKeyValueW(HKEY_CURRENT_USER, keyA.c_str(), L"Timer", REG_DWORD, &ninetynine, sizeof ninetynine);

    CModuleOwner core((klvprinters::SampleInstallDir() + L"\\klvcore.dll").c_str());
    auto pfn = core.Proc<PFN_PrIconInstall>(WORD{13});
    ASSERT_NE(pfn, nullptr);
    EXPECT_EQ(pfn(L"", kIconDriver, L"KSI-100"), 1);
    core.Free();

    // Keys: A's kept and reset, B's new, none for the other driver's printer, the stale one gone.
    EXPECT_EQ(KeyOf(L"KLV Icon A"), keyA);
    EXPECT_EQ(KeysNamed(L"KLV Icon A"), 1);
    EXPECT_EQ(Dword(keyA, L"Setting"), 0u);
    EXPECT_EQ(Dword(keyA, L"Timer"), 10u);
    EXPECT_EQ(Dword(keyA, L"TrayIconEnable"), 1u) << "the model's defaults";
    EXPECT_FALSE(KeyOf(L"KLV Icon B").empty());
    EXPECT_TRUE(KeyOf(L"KLV Icon Other").empty());
    EXPECT_TRUE(KeyOf(L"KLV Icon Gone").empty());

    // Logon entries of exactly the two, with their files.
    const std::wstring program = InstallDir() + L"\\klvtrayrec.EXE";
    for (const std::wstring printer : {L"KLV Icon A", L"KLV Icon B"}) {
        SCOPED_TRACE(printer);
        const std::wstring value = RunValue(printer);
        const std::wstring file = CommandFileOf(value);
        EXPECT_EQ(value, L"\"" + program + L"\" /FU \"" + file + L"\" /EF \"HKCU\"");
        const std::wstring port = klvprinters::PrinterPort(printer);
        EXPECT_EQ(klvtest::ReadFileBytes(file), Utf16Z(L"/P10 \"" + printer + L"\"\n/O" + std::to_wstring(port.size()) +
                                                       L" \"" + port + L"\"\n/M \"KSI-100\""));
    }
    EXPECT_EQ(RunValue(L"KLV Icon Other"), L"<absent>");

    // Tray starts for exactly the two, in icon-registration mode (the export has returned: every
    // start it made has its record once the programs have ended).
    EXPECT_TRUE(klvtest::ProgramRecords::WaitForStartsToEnd(L"klvtrayrec.EXE"));
    const std::vector<klvtest::ProgramRecord> starts = m_records.Read(L"klvtrayrec.EXE");
    ASSERT_EQ(starts.size(), 2u);
    std::vector<std::vector<BYTE>> files;
    for (const klvtest::ProgramRecord& start : starts) files.push_back(start.commandFile);
    for (const std::wstring printer : {L"KLV Icon A", L"KLV Icon B"}) {
        const std::vector<BYTE> expected = Utf16Z(L"/P10 \"" + printer + L"\"\n/M7 \"KSI-100\"\n/I\n");
        EXPECT_EQ(std::count(files.begin(), files.end(), expected), 1) << "one start for the printer";
    }
    for (const klvtest::ProgramRecord& start : starts) {
        EXPECT_EQ(start.commandLine, L"\"" + program + L"\" /FU \"" + CommandFileOf(start.commandLine) + L"\"");
    }
}

TEST_F(IconInstall, APrinterOptionRegistersThatPrinterAndReplacesItsLogonFile) {
    ASSERT_TRUE(m_a.Ok() && m_b.Ok());
    CModuleOwner core((klvprinters::SampleInstallDir() + L"\\klvcore.dll").c_str());
    auto pfn = core.Proc<PFN_PrIconInstall>(WORD{13});
    ASSERT_NE(pfn, nullptr);

    // The printer's name, a comma and its port: only that printer.
    const std::wstring option = L"KLV Icon B," + klvprinters::PrinterPort(L"KLV Icon B");
    EXPECT_EQ(pfn(option.c_str(), kIconDriver, L"KSI-100"), 1);
    const std::wstring first = CommandFileOf(RunValue(L"KLV Icon B"));
    EXPECT_TRUE(klvtest::FileExists(first));
    EXPECT_EQ(RunValue(L"KLV Icon A"), L"<absent>");
    EXPECT_TRUE(KeyOf(L"KLV Icon A").empty());

    // Registered again: one key still, and the replaced entry's file is gone.
    EXPECT_EQ(pfn(L"KLV Icon B", kIconDriver, L"KSI-100"), 1);
    const std::wstring second = CommandFileOf(RunValue(L"KLV Icon B"));
    EXPECT_NE(second, first);
    EXPECT_FALSE(klvtest::FileExists(first));
    EXPECT_TRUE(klvtest::FileExists(second));
    EXPECT_EQ(KeysNamed(L"KLV Icon B"), 1);
    core.Free();
    EXPECT_EQ(m_records.WaitFor(L"klvtrayrec.EXE", 2).size(), 2u);
}

TEST_F(IconInstall, WithoutPrinterOptionAndModelRegistersNothing) {
    ASSERT_TRUE(m_a.Ok() && m_b.Ok());
    CModuleOwner core((klvprinters::SampleInstallDir() + L"\\klvcore.dll").c_str());
    auto pfn = core.Proc<PFN_PrIconInstall>(WORD{13});
    ASSERT_NE(pfn, nullptr);
    EXPECT_EQ(pfn(L"", kIconDriver, L""), 1);
    for (const wchar_t* printer : {L"KLV Icon A", L"KLV Icon B"}) {
        SCOPED_TRACE(printer);
        EXPECT_TRUE(KeyOf(printer).empty());
        EXPECT_EQ(RunValue(printer), L"<absent>");
    }

    // A registration of one printer afterwards: its start is the only one.
    EXPECT_EQ(pfn(L"KLV Icon A", kIconDriver, L""), 1);
    core.Free();
    EXPECT_FALSE(KeyOf(L"KLV Icon A").empty()) << "the model is read through the printer";
    const std::vector<klvtest::ProgramRecord> starts = m_records.WaitFor(L"klvtrayrec.EXE", 1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].commandFile, Utf16Z(L"/P10 \"KLV Icon A\"\n/M7 \"KSI-100\"\n/I\n"));
    EXPECT_TRUE(KeyOf(L"KLV Icon B").empty());
}

// The sweep deletes a key only for a printer that the spooler surely no longer has. A name that
// it refuses for another reason than an unknown printer keeps the user's settings, and so does a
// connection that the spooler lists while its print server does not answer (refused as an
// unknown printer is); a connection that the spooler no longer lists is gone.
TEST_F(IconInstall, TheSweepKeepsTheKeyOfAPrinterThatIsOnlyUnavailable) {
    ASSERT_TRUE(m_a.Ok());
    const std::wstring unavailable = L",XcvPort KLVOFFLINE:";
    HANDLE hPrinter = nullptr;
    ASSERT_FALSE(OpenPrinterW(const_cast<LPWSTR>(unavailable.c_str()), &hPrinter, nullptr));
    ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
    const klvprinters::ScopedOfflineConnection offline(L"h2offline", L"KLV Printer");
    ASSERT_TRUE(offline.Ok());
    ASSERT_FALSE(OpenPrinterW(const_cast<LPWSTR>(offline.Name().c_str()), &hPrinter, nullptr));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));

    struct Case {
        std::wstring subkey, name;
        bool kept;
    };
    const Case cases[] = {
        {L"P0000000000000043", unavailable, true},
        {L"P0000000000000044", L"KLV Icon Gone", false},
        {L"P0000000000000045", L"", false},
        {L"P0000000000000046", offline.Name(), true},
        {L"P0000000000000047", L"\\\\h2offline\\KLV Gone", false},
    };
    std::vector<std::unique_ptr<klvtest::ScopedTestKey>> keys;
    for (const Case& c : cases) {
        keys.push_back(std::make_unique<klvtest::ScopedTestKey>(std::wstring(kZvlTargetPath) + L"\\" + c.subkey));
        keys.back()->SetString(L"Name", c.name);
        keys.back()->SetDword(L"TrayIconEnable", 1);
    }
    CModuleOwner core((klvprinters::SampleInstallDir() + L"\\klvcore.dll").c_str());
    auto pfn = core.Proc<PFN_PrIconInstall>(WORD{13});
    ASSERT_NE(pfn, nullptr);
    EXPECT_EQ(pfn(L"KLV Icon A", kIconDriver, L"KSI-100"), 1);
    core.Free();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring path = std::wstring(kZvlTargetPath) + L"\\" + c.subkey;
        EXPECT_EQ(Dword(path, L"TrayIconEnable") == 1u, c.kept);
    }
    EXPECT_EQ(m_records.WaitFor(L"klvtrayrec.EXE", 1).size(), 1u);
}

// Any program of the user can hold the name that marks a registration in progress: the export
// waits for it only for a bounded time, says so in the trace, and registers.
TEST_F(IconInstall, ANameHeldByAnotherProgramHoldsTheRegistrationUpOnlyForABoundedTime) {
    ASSERT_TRUE(m_a.Ok());
    const std::wstring logPath = static_cast<LPCWSTR>(CTraceLog::GetLogPath());
    SHCreateDirectoryExW(nullptr, logPath.substr(0, logPath.find_last_of(L'\\')).c_str(), nullptr);
    DeleteFileW(logPath.c_str());
    // The switch is read once while the library loads.
    klvtest::ScopedRegValue logSwitch(HKEY_CURRENT_USER, L"Software\\Zorva\\KLV3", L"log");
    logSwitch.SetDword(1);
    CScopedHandle holder(CreateMutexW(nullptr, TRUE, L"KLV3 StartCallingIcon /I"));
    ASSERT_TRUE(holder.IsValid());
    CModuleOwner core((klvprinters::SampleInstallDir() + L"\\klvcore.dll").c_str());
    struct Registration {
        PFN_PrIconInstall pfn;
        int result;
    } registration{core.Proc<PFN_PrIconInstall>(WORD{13}), 0};
    ASSERT_NE(registration.pfn, nullptr);

    CWorkerThread caller;
    ASSERT_TRUE(caller.Start(
        [](void* p) {
            auto* r = static_cast<Registration*>(p);
            r->result = r->pfn(L"KLV Icon A", kIconDriver, L"KSI-100");
        },
        &registration));
    // A deadline far beyond the bound: it only catches a wait without end, which the holder's
    // release then ends.
    const BOOL bReturned = caller.Join(60000);
    holder.Reset();
    if (!bReturned) caller.Join();
    ASSERT_TRUE(bReturned) << "the export still waits for the held name";
    EXPECT_EQ(registration.result, 1);
    core.Free();
    EXPECT_FALSE(KeyOf(L"KLV Icon A").empty()) << "the registration went on";
    EXPECT_EQ(m_records.WaitFor(L"klvtrayrec.EXE", 1).size(), 1u);
    EXPECT_NE(klvtest::ReadFileUtf16(logPath).find(L"another registration still runs after 10000 ms: going on"),
              std::wstring::npos);
    DeleteFileW(logPath.c_str());
}

namespace {

// One registration of a printer of a driver of its own, and what it leaves.
struct RegistrationCase {
    const char* label;
    std::vector<std::pair<std::string, std::string>> definitions;  // over the host-owned driver's
    const wchar_t* model;                                          // the export's model argument
    bool keyMade;
    bool entryWritten;
    std::wstring trayStart;  // the tray start's command file after its /P line; empty: no start
};

std::vector<RegistrationCase> RegistrationCases() {
    return {
        {"icon off in the model's defaults", {}, L"KSI-200", true, true, L"/M7 \"KSI-200\"\n/R\n/I\n"},
        {"no tray program", {{"Z_KICN", ""}}, L"KSI-100", true, false, L""},
        {"no model", {{"ModelID", ""}}, L"", false, false, L""},
        {"another program's printer",
         {{"DepExe", "DRIVERDIR+\"\\KLVSMPL\\klvorder.EXE\""}},
         L"KSI-100",
         false,
         false,
         L""},
    };
}

// Registers the printer of a driver of the case's own (the index names both) and checks what
// the registration left.
void RegisterCase(const RegistrationCase& c, size_t index) {
    const std::wstring driver = L"KLV Icon Case " + std::to_wstring(index);
    const std::wstring printer = driver + L" Printer";
    std::vector<std::pair<std::string, std::string>> definitions = {
        {"DepExe", "\"" + Narrow(HostPath()) + "\""}, {"Z_KICN", "DRIVERDIR+\"\\KLVSMPL\\klvtrayrec.EXE\""}};
    for (const auto& replaced : c.definitions) {
        std::erase_if(definitions, [&](const auto& d) { return d.first == replaced.first; });
        definitions.push_back(replaced);
    }
    const auto variant = TrayDriverVariant(driver, definitions);
    ASSERT_TRUE(variant->Ok());
    klvprinters::ScopedTestPrinter scoped(printer, driver);
    ASSERT_TRUE(scoped.Ok());
    // The driver's ink-order key exists: no wait for it.
    const klvtest::ScopedTestKey inkOrder(L"Software\\Zorva\\" + driver + L" IO_URL", HKEY_LOCAL_MACHINE);
    RemoveKeys(printer);
    DeleteRunValue(printer);
    klvtest::ProgramRecords records;

    CModuleOwner core((klvprinters::SampleInstallDir() + L"\\klvcore.dll").c_str());
    auto pfn = core.Proc<PFN_PrIconInstall>(WORD{13});
    ASSERT_NE(pfn, nullptr);
    EXPECT_EQ(pfn(printer.c_str(), driver.c_str(), c.model), 1);
    core.Free();

    EXPECT_EQ(!KeyOf(printer).empty(), c.keyMade);
    const std::wstring entry = RunValue(printer);
    EXPECT_EQ(entry != L"<absent>", c.entryWritten) << entry;
    EXPECT_TRUE(klvtest::ProgramRecords::WaitForStartsToEnd(L"klvtrayrec.EXE"));
    const std::vector<klvtest::ProgramRecord> starts = records.Read(L"klvtrayrec.EXE");
    EXPECT_EQ(starts.size(), c.trayStart.empty() ? 0u : 1u);
    if (!starts.empty() && !c.trayStart.empty()) {
        const std::wstring printerLine = L"/P" + std::to_wstring(printer.size()) + L" \"" + printer + L"\"\n";
        EXPECT_EQ(starts[0].commandFile, Utf16Z(printerLine + c.trayStart));
    }
    if (entry != L"<absent>") DeleteFileW(CommandFileOf(entry).c_str());
    DeleteRunValue(printer);
    RemoveKeys(printer);
}

}  // namespace

TEST(IconInstallCases, EachCaseLeavesItsKeyEntryAndStart) {
    ASSERT_TRUE(klvprinters::InstallSampleDriver());
    const std::vector<RegistrationCase> cases = RegistrationCases();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].label);
        RegisterCase(cases[i], i);
    }
}
